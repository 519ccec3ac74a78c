#pragma once

// The clipboard watcher: one thread per application that, while auto-pin listens, turns each image
// newly copied by another application into a pin window, placed at the pointer or where the
// position setting says. It wakes on every clipboard change and at least every 300 ms.

#include "command_interface/desktop_windows.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "commands/pin/pin_position.h"
#include "commands/pin/pin_windows.h"
#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumvexa {

struct App;
struct RgbaImage;

// How long a change is left to settle before the image is read.
inline constexpr std::chrono::milliseconds PASTEBOARD_SETTLE { 180 };
inline constexpr size_t RECENT_KEYS_LIMIT = 16;

// "<change>:image:<width>:<height>:<bytes>": one clipboard change holding one image.
[[nodiscard]] std::string pasteboard_change_key(uint64_t change, RgbaImage const& image);
// The image itself, whatever change brought it: SipHash-1-3 (zero keys) of the width and height
// (4 bytes each), the byte count (8 bytes), all little-endian, and the pixels; 16 hex digits.
[[nodiscard]] std::string pasteboard_content_key(RgbaImage const& image);

// Appends `key` unless the list holds it, dropping the oldest beyond 16.
void remember_recent_key(std::deque<std::string>& keys, std::string const& key);

struct AutoPinPlacement {
    PinPosition position { PinPosition::BottomRight };
    DirectPinPlacement placement;
};

// Where an auto pin of `width` × `height` pixels goes. "auto" puts its lower right corner at the
// pointer (the image's size taken in points of the monitor under the pointer, else of the
// primary monitor); the other positions, and "auto" without a pointer or monitor, place it by word
// and cascade successive pins by `sequence`. The source scale is the monitor's when above 1.
[[nodiscard]] AutoPinPlacement auto_pin_placement(AutoPinPosition, std::optional<Point> pointer, std::span<Monitor const> monitors,
    std::optional<Monitor> const& primary, uint32_t width, uint32_t height, uint32_t sequence);

// Makes what the clipboard holds now count as seen, clears the error and answers the status.
ClipboardAutoPinStatus reset_pasteboard_baseline(App&, ClipboardAutoPinController&);

// Starts the watcher thread unless one runs for this controller. When the thread cannot be
// started the flag is cleared again (a later call retries) and the system's text is answered.
[[nodiscard]] Result<void> spawn_pasteboard_watcher(App&, ClipboardAutoPinController&);

// One look at the clipboard, as the watcher takes it after every wake: when auto-pin listens and
// the clipboard changed, pins a new image after `settle`, records the outcome and announces it.
void watch_pasteboard_once(App&, ClipboardAutoPinController&, std::chrono::milliseconds settle);

} // namespace lumvexa
