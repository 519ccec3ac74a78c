#pragma once

// Pin windows and their controls windows as the desktop shows them: the native pin of an image file
// or the clipboard, the controls window beside each pin, and the window operations that the pin
// monitor shares. Main thread unless said otherwise.

#include "commands/pin/pin_geometry.h"
#include "core/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

struct App;

// A pin of an image file or, without one, of the clipboard's image.
struct DirectPinRequest {
    std::optional<std::string> image {};
    bool clipboard { false };
    std::optional<Extent> size {};
    double opacity { 1 }; // applied clamped to 0..1, kept as given in the session
    bool always_on_top { true };
    PinPosition position { PinPosition::Center };
    bool focus { true };
};

struct DirectPinPlacement {
    std::optional<Point> explicit_position;
    std::optional<uint32_t> cascade_index;
    std::optional<double> source_scale;
    NaturalSize natural_size { NaturalSize::No };
};

// Refuses an image file that a pin would show nothing of, with the text open_direct_pin_window
// refuses it with: why the path is no image file this process may read (image_path_problem), a
// header that cannot be read or is over the pixel limit, or pixel data that does not decode, at any
// size (as a decode of the file's version told, else found by decoding it now, which may take a
// while: not on the main thread). Any thread.
[[nodiscard]] Result<void> check_pin_image(std::string const& path);

// Opens the pin window, after writing its session file; its controls window follows 150 ms later.
// Answers the pin id, nothing when there is no image to pin, or the failure text.
[[nodiscard]] Result<std::optional<std::string>> open_direct_pin_window(App&, DirectPinRequest const&, DirectPinPlacement const& = {});

// The pin page's window set-up: the user's resizing keeps the shape the pin opened with, down to a
// longer side of 48 points.
[[nodiscard]] Result<void> configure_pin_content_window(App&, std::string_view pin_id);
[[nodiscard]] Result<void> set_pin_window_opacity(App&, std::string_view pin_id, double opacity);
// Keeps the main window from taking the focus for 650 ms while a pin closes.
void prepare_pin_window_close(App&);

// Builds the controls window on the main thread 150 ms from now. Any thread; failures are logged.
void schedule_pin_controls_window(App&, std::string pin_id, ControlsMode, bool always_on_top);
// Gives the controls window its mode's size and places it. Any thread.
[[nodiscard]] Result<void> resize_pin_controls_window(App&, std::string const& pin_label, std::string const& controls_label, ControlsMode, bool controls_shown);

struct PinControlsLayout {
    Rect pin;
    Rect bounds;
    double width { 0 };
    double height { 0 };
};

// Moves the controls window next to its pin (hidden and click-through unless `controls_shown`) and
// announces the placement. Nothing when a window or its frame is missing or the move failed. Any thread.
std::optional<PinControlsLayout> place_pin_controls(App&, std::string const& pin_label, std::string const& controls_label, bool controls_shown);

// Places and shows the controls window; answers whether it was shown. Hidden controls get their
// place checked again 80 ms later. Any thread.
bool show_pin_controls(App&, std::string const& pin_label, std::string const& controls_label);

// Hides the controls window and tells the pin page why ("disabled", "outside" or "idle"). Any thread.
void hide_pin_controls(App&, std::string const& pin_id, std::string const& pin_label, std::string const& controls_label, std::string_view reason);

} // namespace lumvexa
