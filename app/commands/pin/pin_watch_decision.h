#pragma once

// What one tick of a pin's pointer watch decides, apart from doing it: from the pin's record and
// what the tick saw of the pointer and the pin window, the record that follows and the effects to
// carry out. Pure; any thread.

#include "commands/pin/pin_geometry.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace lumvexa {

using MonitorClock = std::chrono::steady_clock;

// After a drag, a pan or a command suppressed the controls, they may show again this much later.
inline constexpr auto SHOW_AFTER_SUPPRESSION = std::chrono::milliseconds(100);

struct PinMonitorRecord {
    bool active { false };
    bool thread_running { false };
    bool controls_enabled { true };
    bool controls_shown { false };
    bool window_dragging { false };
    bool edge_dragging { false };
    bool controls_ignore_mouse { true };
    bool can_pan { false };
    bool image_panning { false };
    PinInteractionMode interaction_mode { PinInteractionMode::Default };
    std::optional<PointerRegion> last_region;
    std::optional<CursorIcon> last_cursor_icon;
    std::optional<Point> last_cursor;
    std::optional<Point> pan_anchor;
    std::optional<Rect> last_pin_frame;
    MonitorClock::time_point hide_deadline {};
    std::optional<MonitorClock::time_point> show_at;
};

// Whether the record's next tick would change nothing unless the pointer or a command does: no
// drag, edge drag or image pan to follow and no deadline that the pointer resting on its pin
// could reach.
[[nodiscard]] bool watch_is_settled(PinMonitorRecord const&);

// What a tick saw of the desktop.
struct PinWatchSight {
    std::optional<Point> cursor; // nothing when the pointer could not be read
    bool left_button_down { false };
    std::optional<Rect> pin_frame; // nothing once the pin window is gone
    PointerRegion region { PointerRegion::Outside };
    std::optional<WindowEdge> edge; // on the content, within the band along this side or corner
};

// What a tick does beyond its record, carried out in this order. The pin page hears of nothing once
// its window is gone.
struct PinWatchEffects {
    bool window_drag_ended { false };                      // "pin:window-drag-ended"
    bool image_pan_ended { false };                        // "pin:image-pan-ended"
    std::optional<bool> controls_ignore_pointer {};        // the controls window's click-through
    std::optional<CursorIcon> cursor {};                   // the pin window's cursor
    std::optional<Point> pan_delta {};                     // "pin:pan-delta"
    std::optional<PointerRegion> pointer_region_report {}; // "pin:pointer-region-changed"
    bool place_controls { false };                         // beside the pin window, which moved or changed its size
    bool controls_were_shown { false };                    // at the start of the tick
    bool focus_pin { false };
    std::optional<std::string_view> hide_controls {}; // with the reason the pin page hears
    // The record counts shown controls from here on; the controls window comes 150 ms after its
    // pin, or later on a busy machine, and a show before that finds none.
    bool show_controls { false };

    bool operator==(PinWatchEffects const&) const = default;
};

struct PinWatchDecision {
    PinMonitorRecord record;
    PinWatchEffects effects;
};

// One tick at `now` for a watch whose controls hide `delay` after the pointer came to rest on the
// content.
[[nodiscard]] PinWatchDecision decide_pin_watch_tick(PinMonitorRecord const&, PinWatchSight const&, MonitorClock::time_point now,
    std::chrono::milliseconds delay);

} // namespace lumvexa
