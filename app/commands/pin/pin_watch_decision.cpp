#include "commands/pin/pin_watch_decision.h"

#include <utility>

namespace lumvexa {

namespace {

// Where a drag, an edge drag or a pan leaves the record when it starts or ends.
struct PointerPhase {
    bool controls_enabled;
    PointerRegion region;
    // The controls may show again after a short pause.
    bool show_soon { false };
};

// A tick's decision while it is made: the record and the effects so far, with the controls' state
// and the pointer's region as the drags leave them.
struct Tick {
    PinWatchSight const& seen;
    MonitorClock::time_point now;
    std::chrono::milliseconds delay;
    PinMonitorRecord record;
    PinWatchEffects effects {};
    bool enabled { record.controls_enabled };
    PointerRegion region { seen.region };

    void enter(PointerPhase const& phase)
    {
        record.controls_enabled = phase.controls_enabled;
        if (phase.show_soon)
            record.show_at = now + SHOW_AFTER_SUPPRESSION;
        else if (!phase.controls_enabled)
            record.show_at.reset();
        if (phase.controls_enabled)
            record.hide_deadline = now + delay;
        record.controls_ignore_mouse = true;
        record.last_region = phase.region;
        record.last_cursor_icon.reset();
        enabled = phase.controls_enabled;
        region = phase.region;
    }

    void end_pan()
    {
        record.image_panning = false;
        record.pan_anchor.reset();
        enter({ .controls_enabled = true, .region = PointerRegion::Content, .show_soon = true });
        effects.image_pan_ended = seen.pin_frame.has_value();
    }

    void start_edge_drag()
    {
        record.edge_dragging = true;
        enter({ .controls_enabled = false, .region = PointerRegion::Outside });
    }

    void end_edge_drag()
    {
        record.edge_dragging = false;
        enter({ .controls_enabled = true, .region = PointerRegion::Outside });
        if (record.image_panning)
            end_pan();
    }

    // Starts and ends window drags, edge drags and image pans by the left button. Answers whether an
    // edge drag starts, goes on or ends in this tick.
    bool follow_button()
    {
        bool const left = seen.left_button_down;
        if (record.window_dragging && left) {
            record.last_cursor = seen.cursor;
            enabled = false;
            if (record.edge_dragging) {
                region = PointerRegion::Outside;
                return true;
            }
            if (seen.edge)
                start_edge_drag();
            return record.edge_dragging;
        }
        if (record.window_dragging) {
            record.window_dragging = false;
            enter({ .controls_enabled = true, .region = PointerRegion::Content, .show_soon = true });
            effects.window_drag_ended = seen.pin_frame.has_value();
            if (record.edge_dragging) {
                end_edge_drag();
                return true;
            }
            if (record.image_panning)
                end_pan();
            return false;
        }
        if (record.edge_dragging && left) {
            record.last_cursor = seen.cursor;
            region = PointerRegion::Outside;
            enabled = false;
            return true;
        }
        if (record.edge_dragging) {
            end_edge_drag();
            return true;
        }
        if (seen.edge && left) {
            start_edge_drag();
            return true;
        }
        if (!left && record.image_panning)
            end_pan();
        return false;
    }

    // The controls window takes the pointer only while it is shown under the pointer.
    void follow_controls_under_pointer()
    {
        bool const ignore = region != PointerRegion::Controls || !(enabled && record.controls_shown);
        if (std::exchange(record.controls_ignore_mouse, ignore) != ignore)
            effects.controls_ignore_pointer = ignore;
    }

    // A press on the edge band resizes the window: the controls stay away until it ends.
    void keep_controls_away()
    {
        if (std::exchange(record.controls_shown, false))
            effects.hide_controls = "outside";
        record.controls_ignore_mouse = true;
        effects.controls_ignore_pointer = true;
        record.show_at.reset();
        record.last_cursor = seen.cursor;
        record.last_region = PointerRegion::Outside;
        record.last_pin_frame = seen.pin_frame;
    }

    // The pin's cursor and the image pan's movement.
    void follow_pointer()
    {
        auto const icon = pin_cursor_icon({ record.window_dragging, record.interaction_mode, record.image_panning }, region, seen.edge);
        if (record.last_cursor_icon != icon)
            effects.cursor = record.last_cursor_icon = icon;
        auto const& cursor = seen.cursor;
        if (record.interaction_mode == PinInteractionMode::Pan && record.can_pan && record.image_panning && cursor) {
            // Pointer and windows share one space of logical points here: the delta needs no scaling.
            if (record.pan_anchor && *record.pan_anchor != *cursor && seen.pin_frame)
                effects.pan_delta = Point { cursor->x - record.pan_anchor->x, cursor->y - record.pan_anchor->y };
            record.pan_anchor = cursor;
        } else {
            record.pan_anchor.reset();
        }
    }

    // The pin page learns where the pointer is; the controls follow the pin window.
    void report_region(bool cursor_moved, bool region_changed, bool frame_changed)
    {
        if (seen.pin_frame && (region_changed || (region == PointerRegion::Content && (cursor_moved || frame_changed))))
            effects.pointer_region_report = region;
        record.last_region = region;
        if (frame_changed) {
            effects.place_controls = true;
            record.last_pin_frame = seen.pin_frame;
        }
    }

    void hide(std::string_view reason)
    {
        effects.hide_controls = reason;
        record.controls_shown = false;
        record.controls_ignore_mouse = true;
    }

    // Hidden while disabled or with the pointer outside, kept while the pointer is on them. On the
    // content they show when the pointer moves or when the pause that a suppression set is over,
    // never within that pause; resting past the delay hides them. A watch's first look counts as a
    // move: a pointer that was on the pin before its controls were ready gets them. The pin takes
    // the keyboard only from a pointer that travelled over it, never from one it opened under.
    void show_or_hide(bool cursor_moved, bool pointer_travelled)
    {
        bool const shown = record.controls_shown;
        record.last_cursor = seen.cursor;
        if (!enabled) {
            record.controls_ignore_mouse = true;
            if (shown)
                hide("disabled");
            return;
        }
        if (region == PointerRegion::Outside) {
            record.show_at.reset();
            if (shown)
                hide("outside");
            return;
        }
        if (region == PointerRegion::Controls) {
            record.controls_shown = true;
            record.hide_deadline = now + delay;
            record.show_at.reset();
            return;
        }
        effects.focus_pin = pointer_travelled;
        bool const pause_over = record.show_at && now >= *record.show_at;
        if (cursor_moved ? (!record.show_at || pause_over) : (!shown && pause_over)) {
            effects.show_controls = true;
            record.controls_shown = true;
            record.controls_ignore_mouse = true;
            record.show_at.reset();
            record.hide_deadline = now + delay;
        } else if (cursor_moved) {
            // Moving within the pause: the controls wait, and so does their idle hide.
            record.controls_ignore_mouse = true;
            record.hide_deadline = now + delay;
        } else if (shown && now >= record.hide_deadline) {
            hide("idle");
        }
    }
};

} // namespace

bool watch_is_settled(PinMonitorRecord const& r)
{
    bool const idle_hide_due = r.controls_shown && r.last_region == PointerRegion::Content;
    return !r.window_dragging && !r.edge_dragging && !r.image_panning && !r.show_at && !idle_hide_due;
}

PinWatchDecision decide_pin_watch_tick(PinMonitorRecord const& record, PinWatchSight const& seen, MonitorClock::time_point now,
    std::chrono::milliseconds delay)
{
    Tick tick { .seen = seen, .now = now, .delay = delay, .record = record };
    tick.effects.controls_were_shown = record.controls_shown;
    bool const edge_drag = tick.follow_button();
    tick.follow_controls_under_pointer();
    if (edge_drag) {
        tick.keep_controls_away();
        return { tick.record, tick.effects };
    }
    bool const cursor_moved = tick.record.last_cursor != seen.cursor;
    // Seen at two different places: a first look, or the first after the pointer could not be
    // read, is no travel.
    bool const pointer_travelled = cursor_moved && tick.record.last_cursor && seen.cursor;
    bool const region_changed = tick.record.last_region != tick.region;
    bool const frame_changed = tick.record.last_pin_frame != seen.pin_frame;
    tick.follow_pointer();
    tick.report_region(cursor_moved, region_changed, frame_changed);
    tick.show_or_hide(cursor_moved, pointer_travelled);
    return { tick.record, tick.effects };
}

} // namespace lumvexa
