#pragma once

// The pure rules of pin windows: labels, size, position, the controls window's placement, the
// pointer's region and the cursor. Sizes and positions are logical points. Any thread.

#include "command_interface/desktop_windows.h"
#include "commands/pin/pin_position.h"
#include "core/enum_text.h"
#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumvexa {

inline constexpr std::string_view PIN_LABEL_PREFIX = "pin-";
inline constexpr std::string_view PIN_CONTROLS_LABEL_PREFIX = "pin-controls-";
inline constexpr std::string_view INVALID_PIN_ID_TEXT = "Invalid pin id.";

// "pin-<id>" and "pin-controls-<id>"; the id must be ASCII letters, digits and "-", not empty.
[[nodiscard]] Result<std::string> pin_window_label(std::string_view pin_id);
[[nodiscard]] Result<std::string> pin_controls_window_label(std::string_view pin_id);
// A label beginning with "pin-" that is not a controls window's ("pin-" alone counts).
[[nodiscard]] bool is_pin_window_label(std::string_view label);

struct Extent {
    uint32_t width { 0 };
    uint32_t height { 0 };
    bool operator==(Extent const&) const = default;
};

// Rounds half away from zero into 0..UINT32_MAX.
[[nodiscard]] uint32_t round_to_u32(double value);

// The largest pin: the primary monitor's work area less twice the 24-point margin, at least 48 per
// side; 4096 × 4096 without a monitor.
[[nodiscard]] Extent pin_size_limit(std::optional<Monitor> const& primary);

// The image's size in points: its pixels divided by a source scale above 1, at least 1.
[[nodiscard]] Extent captured_size(Extent pixels, std::optional<double> source_scale);

enum class NaturalSize {
    No,
    Yes,
};

// The window's content size: the requested size, else the captured size (natural) or the captured
// size fitted to the maximum edge setting (0: 480, else 320..960, never enlarged); then the longer
// side raised to 48 and each side capped by `limit` on its own.
[[nodiscard]] Extent pin_window_size(Extent captured, std::optional<Extent> requested, NaturalSize, uint32_t max_edge_setting, Extent limit);

// The minimum content size that keeps the aspect ratio: the longer side 48 points.
[[nodiscard]] Extent pin_minimum_content_size(Extent content);

// Where a position word puts a window of `size` on the primary monitor's work area (24-point margin).
[[nodiscard]] std::optional<Point> pin_position_on_monitor(std::optional<Monitor> const& primary, Extent size, PinPosition);

// Keeps a window of `size` at `point` inside the work area of the first monitor that contains the
// point, else of the primary monitor; only rounded without either.
[[nodiscard]] Point clamp_pin_position(std::span<Monitor const> monitors, std::optional<Monitor> const& primary, Extent size, Point point);

// The word position moved 28 points right and down per step of the cascade (index mod 6).
[[nodiscard]] Point cascade_pin_position(Point position, uint32_t cascade_index);

enum class ControlsMode {
    Full,
    Compact,
    Minimal,
};
template<>
struct EnumTexts<ControlsMode> {
    static constexpr std::array<std::string_view, 3> texts { "full", "compact", "minimal" };
};

enum class PinControlsPlacement {
    BelowExternal,
    AboveExternal,
    OverlayInside,
};
template<>
struct EnumTexts<PinControlsPlacement> {
    static constexpr std::array<std::string_view, 3> texts { "below-external", "above-external", "overlay-inside" };
};

inline constexpr double CONTROLS_HEIGHT = 44;
inline constexpr double CONTROLS_INSIDE_MARGIN = 10;
[[nodiscard]] double controls_width(ControlsMode);

// The monitor that holds most of `pin`, else the one nearest to its centre (ties keep the earlier
// monitor), else the primary one.
[[nodiscard]] std::optional<Monitor> choose_placement_monitor(std::span<Monitor const> monitors, std::optional<Monitor> const& primary, Rect pin);

struct ControlsPosition {
    PinControlsPlacement placement { PinControlsPlacement::BelowExternal };
    Point top_left;
};

// Directly below the pin when it fits in `bounds`, else directly above, else inside near its
// bottom edge; centred on the pin and kept inside the bounds.
[[nodiscard]] ControlsPosition place_controls(Rect pin, Rect bounds, double width, double height);
[[nodiscard]] Point overlay_inside_position(Rect pin, Rect bounds, double width, double height);

// The content hide delay: at least 60 ms and at most a day.
[[nodiscard]] std::chrono::milliseconds content_hide_delay(uint64_t requested_ms);

enum class PointerRegion {
    Content,
    Controls,
    Outside,
};
template<>
struct EnumTexts<PointerRegion> {
    static constexpr std::array<std::string_view, 3> texts { "content", "controls", "outside" };
};

enum class PinInteractionMode {
    Default,
    Pan,
    Inspect,
};

// "pan" and "inspect" exactly; every other text is the default mode.
[[nodiscard]] PinInteractionMode pin_interaction_mode(std::string_view text);

// Where the pointer is: on the shown controls (or the thin gap between them and the pin), on the
// pin's content, or outside. Edges count as inside.
[[nodiscard]] PointerRegion classify_pointer(Point pointer, Rect pin, std::optional<Rect> controls);

// The side or corner of the pin whose band (10 points wide, at most a third of the pin) holds the
// pointer: there a press resizes the window. Nothing elsewhere and off the pin; edges count as inside.
[[nodiscard]] std::optional<WindowEdge> pin_edge_at(Point pointer, Rect pin);

struct CursorInputs {
    bool window_dragging { false };
    PinInteractionMode mode { PinInteractionMode::Default };
    bool image_panning { false };
};
// The pin window's cursor with the pointer in `region`, on the band of `edge` when there is one.
[[nodiscard]] CursorIcon pin_cursor_icon(CursorInputs, PointerRegion, std::optional<WindowEdge> edge = std::nullopt);

} // namespace lumvexa
