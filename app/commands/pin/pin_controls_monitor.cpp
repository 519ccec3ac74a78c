#include "commands/pin/pin_controls_monitor.h"

#include "command_interface/app.h"
#include "command_interface/desktop_windows.h"
#include "command_interface/events.h"
#include "command_interface/main_thread.h"
#include "command_interface/window_control.h"
#include "commands/pin/pin_windows.h"
#include "core/detached_thread.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

namespace lumvexa {

namespace {

using namespace std::chrono_literals;

constexpr auto TICK = 60ms;
constexpr auto SHOW_AFTER_SUPPRESSION = 100ms;
// The watches of several pins share one reading of the pointer per tick.
constexpr auto POINTER_READING_LIFE = TICK / 2;
// While every watch is settled the thread ticks only on pointer activity; a pointer that a program
// moves (warps) is found by looking this often.
constexpr auto POINTER_CHECK = 250ms;

using Entries = std::map<std::string, std::shared_ptr<PinMonitorEntry>, std::less<>>;

PinControlsMonitor& registry(App& app)
{
    return *app.pin_controls_monitor;
}

DesktopWindows& desktop(App& app)
{
    return *app.desktop_windows;
}

// Runs `change` on the record under its lock; false when the lock is broken.
template<typename Change>
bool with_record(PinMonitorEntry& entry, Change&& change)
{
    return entry.lock.locked([&]() -> Result<void> {
                         change(entry.record);
                         return {};
                     })
        .has_value();
}

// Runs `change` on the record of `pin_id` under the registry's and then the record's lock. Answers
// whether a record was found; a broken lock answers its text.
template<typename Change>
Result<bool> with_registered_record(App& app, std::string const& pin_id, Change&& change)
{
    return registry(app).with_registry([&](Entries& entries) -> Result<bool> {
        auto const it = entries.find(pin_id);
        if (it == entries.end())
            return false;
        TRY(it->second->lock.locked([&]() -> Result<void> {
            change(it->second->record);
            return {};
        }));
        return true;
    });
}

void emit_while_pin_exists(App& app, bool pin_exists, std::string_view event, Json payload)
{
    if (pin_exists)
        app.events->emit_all(event, std::move(payload));
}

// Where a drag, an edge drag or a pan leaves the record when it starts or ends.
struct PointerPhase {
    bool controls_enabled;
    PointerRegion region;
    // The controls may show again after a short pause.
    bool show_soon { false };
};

void enter_pointer_phase(PinMonitorRecord& r, PointerPhase const& phase, MonitorClock::time_point now, std::chrono::milliseconds delay)
{
    r.controls_enabled = phase.controls_enabled;
    if (phase.show_soon)
        r.show_at = now + SHOW_AFTER_SUPPRESSION;
    else if (!phase.controls_enabled)
        r.show_at.reset();
    if (phase.controls_enabled)
        r.hide_deadline = now + delay;
    r.controls_ignore_mouse = true;
    r.last_region = phase.region;
    r.last_cursor_icon.reset();
}

// A tick that throws ends its own watch only; the thread goes on with the others.
bool tick_or_report(App& app, PinWatch const& watch, MonitorClock::time_point now)
{
    try {
        return run_pin_monitor_tick(app, watch, now);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "pin pointer watch of %s: %s\n", watch.pin_id.c_str(), e.what());
        return false;
    }
}

// A command changed a record: a waiting watch thread ticks at once.
void wake_watches(App& app)
{
    desktop(app).interrupt_pointer_wait();
}

} // namespace

Result<std::shared_ptr<PinMonitorEntry>> PinControlsMonitor::ensure(std::string const& pin_id)
{
    return with_registry([&](Entries& entries) -> Result<std::shared_ptr<PinMonitorEntry>> {
        auto& entry = entries[pin_id];
        if (!entry)
            entry = std::make_shared<PinMonitorEntry>();
        return entry;
    });
}

Result<std::shared_ptr<PinMonitorEntry>> PinControlsMonitor::find(std::string const& pin_id)
{
    return with_registry([&](Entries& entries) -> Result<std::shared_ptr<PinMonitorEntry>> {
        auto const it = entries.find(pin_id);
        return it == entries.end() ? nullptr : it->second;
    });
}

std::optional<PointerState> PinControlsMonitor::pointer(DesktopWindows& windows, MonitorClock::time_point now)
{
    {
        std::lock_guard const held(m_pointer_lock);
        if (m_pointer_read_at && now - *m_pointer_read_at < POINTER_READING_LIFE)
            return m_pointer;
    }
    auto const reading = windows.pointer();
    std::lock_guard const held(m_pointer_lock);
    m_pointer_read_at = now;
    m_pointer = reading;
    return reading;
}

Result<std::shared_ptr<PinMonitorEntry>> PinControlsMonitor::remove(std::string const& pin_id)
{
    return with_registry([&](Entries& entries) -> Result<std::shared_ptr<PinMonitorEntry>> {
        auto node = entries.extract(pin_id);
        return node ? std::move(node.mapped()) : nullptr;
    });
}

Result<void> PinControlsMonitor::add_watch(App& app, PinWatch watch)
{
    std::lock_guard const held(m_watch_lock);
    m_watches.push_back(std::move(watch));
    if (m_ticking) {
        wake_watches(app);
        return {};
    }
    // The thread keeps the registry alive until its last step.
    auto started = start_detached_thread("pin pointer watch", [monitor = app.pin_controls_monitor, &app] { monitor->run_watches(app); });
    if (!started)
        m_watches.pop_back();
    m_ticking = started.has_value();
    return started;
}

void PinControlsMonitor::run_watches(App& app)
{
    bool settled = false;
    for (;;) {
        std::this_thread::sleep_for(TICK);
        if (settled)
            desktop(app).wait_for_pointer_activity(POINTER_CHECK);
        std::vector<PinWatch> watches;
        {
            std::lock_guard const held(m_watch_lock);
            watches = m_watches;
        }
        auto const now = MonitorClock::now();
        settled = true;
        std::vector<std::shared_ptr<PinMonitorEntry>> ended;
        for (auto const& watch : watches) {
            if (!tick_or_report(app, watch, now))
                ended.push_back(watch.entry);
            else if (settled)
                with_record(*watch.entry, [&](PinMonitorRecord const& r) { settled = watch_is_settled(r); });
        }
        std::lock_guard const held(m_watch_lock);
        std::erase_if(m_watches, [&](PinWatch const& watch) { return std::ranges::find(ended, watch.entry) != ended.end(); });
        if (m_watches.empty()) {
            m_ticking = false;
            return;
        }
    }
}

Result<void> start_pin_controls_monitor(App& app, std::string const& pin_id, uint64_t content_hide_delay_ms)
{
    PinWatch watch {
        .pin_id = pin_id,
        .pin_label = TRY(pin_window_label(pin_id)),
        .controls_label = TRY(pin_controls_window_label(pin_id)),
        .delay = content_hide_delay(content_hide_delay_ms),
        .entry = TRY(registry(app).ensure(pin_id)),
    };
    bool const start_thread = TRY(watch.entry->lock.locked([&]() -> Result<bool> {
        auto& r = watch.entry->record;
        r.active = true;
        r.controls_enabled = true;
        r.controls_shown = false;
        r.armed = false;
        r.pointer_has_left = false;
        r.controls_ignore_mouse = true;
        r.last_region.reset();
        r.last_cursor.reset();
        r.last_pin_frame.reset();
        r.hide_deadline = MonitorClock::now() + watch.delay;
        r.show_at.reset();
        // A running watch keeps its delay; only this deadline takes the new one.
        return !std::exchange(r.thread_running, true);
    }));
    if (!start_thread) {
        wake_watches(app);
        return {};
    }
    auto entry = watch.entry;
    auto added = registry(app).add_watch(app, std::move(watch));
    if (!added)
        with_record(*entry, [](PinMonitorRecord& r) { r.thread_running = false; });
    return added;
}

Result<void> stop_pin_controls_monitor(App& app, std::string const& pin_id)
{
    if (auto const entry = TRY(registry(app).remove(pin_id))) {
        with_record(*entry, [](PinMonitorRecord& r) { r.active = false; });
        wake_watches(app);
    }
    return {};
}

Result<void> set_pin_interaction_state(App& app, std::string const& pin_id, std::string_view mode_text, bool can_pan, bool image_panning)
{
    auto const pin_label = TRY(pin_window_label(pin_id));
    auto const mode = pin_interaction_mode(mode_text);
    bool const pan_allowed = mode == PinInteractionMode::Pan && can_pan;
    auto const pointer = desktop(app).pointer();

    std::optional<CursorIcon> send;
    TRY(with_registered_record(app, pin_id, [&](PinMonitorRecord& r) {
        bool const was_panning = r.image_panning;
        r.interaction_mode = mode;
        r.can_pan = can_pan;
        r.image_panning = image_panning;
        std::optional<PointerRegion> region;
        if (image_panning && pan_allowed) {
            r.last_region = region = PointerRegion::Content;
            if (!was_panning)
                r.pan_anchor = pointer ? std::optional(pointer->position) : std::nullopt;
        } else {
            r.pan_anchor.reset();
            region = r.last_region;
        }
        if (!region)
            return;
        auto const icon = pin_cursor_icon({ r.window_dragging, r.interaction_mode, r.image_panning }, *region);
        if (r.last_cursor_icon != icon)
            send = r.last_cursor_icon = icon;
    }));
    wake_watches(app);
    if (send)
        desktop(app).set_window_cursor(pin_label, *send);
    return {};
}

Result<void> set_pin_controls_enabled(App& app, std::string const& pin_id, bool enabled, uint64_t content_hide_delay_ms)
{
    auto const pin_label = TRY(pin_window_label(pin_id));
    auto const controls_label = TRY(pin_controls_window_label(pin_id));
    auto const delay = content_hide_delay(content_hide_delay_ms);
    enum class After {
        Nothing,
        Hide,
        IgnorePointer,
    };
    After after = After::Nothing;
    TRY(with_registered_record(app, pin_id, [&](PinMonitorRecord& r) {
        auto const now = MonitorClock::now();
        bool const was_enabled = std::exchange(r.controls_enabled, enabled);
        r.hide_deadline = now + delay;
        if (enabled) {
            if (!was_enabled)
                r.show_at = now + SHOW_AFTER_SUPPRESSION;
            return;
        }
        r.show_at.reset();
        r.controls_ignore_mouse = true;
        after = std::exchange(r.controls_shown, false) ? After::Hide : After::IgnorePointer;
    }));
    wake_watches(app);
    if (after == After::Hide)
        hide_pin_controls(app, pin_id, pin_label, controls_label, "disabled");
    else if (after == After::IgnorePointer)
        desktop(app).set_window_ignores_pointer(controls_label, true);
    return {};
}

Result<void> start_pin_content_drag(App& app, std::string const& pin_id)
{
    auto const pin_label = TRY(pin_window_label(pin_id));
    auto const controls_label = TRY(pin_controls_window_label(pin_id));
    if (!app.windows->window_exists(pin_label))
        return error("Pin window not found.");
    // Without a record, or with a broken lock, the window is dragged all the same.
    std::shared_ptr<PinMonitorEntry> entry;
    if (auto found = registry(app).find(pin_id); found && *found) {
        entry = *found;
        if (!with_record(*entry, [](PinMonitorRecord& r) {
                r.controls_enabled = false;
                r.controls_shown = false;
                r.window_dragging = true;
                r.show_at.reset();
                r.controls_ignore_mouse = true;
                r.last_cursor.reset();
                r.last_region = PointerRegion::Content;
                r.last_cursor_icon.reset();
            }))
            entry.reset();
    }
    hide_pin_controls(app, pin_id, pin_label, controls_label, "disabled");
    app.windows->focus_window(pin_label);
    desktop(app).set_window_cursor(pin_label, CursorIcon::Move);
    auto dragged = desktop(app).begin_window_move_drag(pin_label);
    if (!dragged && entry) {
        with_record(*entry, [](PinMonitorRecord& r) {
            r.controls_enabled = true;
            r.window_dragging = false;
            r.show_at = MonitorClock::now() + SHOW_AFTER_SUPPRESSION;
            r.last_cursor_icon.reset();
        });
    }
    if (entry)
        wake_watches(app);
    return dragged;
}

bool pin_controls_shown(App& app, std::string const& pin_id)
{
    auto const entry = registry(app).find(pin_id);
    if (!entry || !*entry)
        return false;
    bool shown = false;
    with_record(**entry, [&](PinMonitorRecord const& r) { shown = r.controls_shown; });
    return shown;
}

bool watch_is_settled(PinMonitorRecord const& r)
{
    bool const idle_hide_due = r.controls_shown && r.last_region == PointerRegion::Content;
    return !r.window_dragging && !r.edge_dragging && !r.image_panning && !r.show_at && !idle_hide_due;
}

bool run_pin_monitor_tick(App& app, PinWatch const& watch, MonitorClock::time_point now)
{
    auto& entry = *watch.entry;
    auto const delay = watch.delay;

    // 1. The watch goes on while its record is active and its lock sound.
    bool active = false;
    bool enabled = false;
    if (!with_record(entry, [&](PinMonitorRecord const& r) { active = r.active, enabled = r.controls_enabled; }))
        return false;
    if (!active) {
        with_record(entry, [](PinMonitorRecord& r) { r.thread_running = false; });
        return false;
    }
    auto& windows = desktop(app);
    auto const pointer = registry(app).pointer(windows, now);
    bool const left = pointer && pointer->left_button_down;
    std::optional<Point> const cursor = pointer ? std::optional(pointer->position) : std::nullopt;
    bool shown0 = false;
    std::optional<Rect> known_frame;
    with_record(entry, [&](PinMonitorRecord const& r) {
        shown0 = r.controls_shown;
        // While the pointer rests with its button up and nothing is dragged, the frame is the last one.
        if (!left && r.last_cursor == cursor && !r.window_dragging && !r.edge_dragging && !r.image_panning)
            known_frame = r.last_pin_frame;
    });

    // 2. Pointer, frames and region.
    auto const pin_frame = known_frame ? known_frame : windows.window_frame(watch.pin_label);
    PointerRegion region = PointerRegion::Outside;
    if (cursor && pin_frame) {
        auto const controls_frame = shown0 ? windows.window_frame(watch.controls_label) : std::nullopt;
        region = classify_pointer(*cursor, *pin_frame, controls_frame);
    }
    bool const edge = region == PointerRegion::Content && cursor && pin_frame && in_edge_band(*cursor, *pin_frame);
    bool const pin_exists = pin_frame.has_value();

    // 3. Ends of window drags, edge drags and image pans.
    bool drag_ended = false;
    bool pan_ended = false;
    bool edge_tick = false;
    with_record(entry, [&](PinMonitorRecord& r) {
        auto enter = [&](PointerPhase const& phase) {
            enter_pointer_phase(r, phase, now, delay);
            enabled = phase.controls_enabled;
            region = phase.region;
        };
        auto pan_end = [&] {
            r.image_panning = false;
            r.pan_anchor.reset();
            enter({ .controls_enabled = true, .region = PointerRegion::Content, .show_soon = true });
            pan_ended = true;
        };
        auto start_edge_drag = [&] {
            r.edge_dragging = true;
            enter({ .controls_enabled = false, .region = PointerRegion::Outside });
            edge_tick = true;
        };
        auto end_edge_drag = [&] {
            r.edge_dragging = false;
            enter({ .controls_enabled = true, .region = PointerRegion::Outside });
            edge_tick = true;
            if (r.image_panning)
                pan_end();
        };
        if (r.window_dragging && left) {
            r.last_cursor = cursor;
            enabled = false;
            if (r.edge_dragging) {
                edge_tick = true;
                region = PointerRegion::Outside;
            } else if (edge) {
                start_edge_drag();
            }
        } else if (r.window_dragging) {
            r.window_dragging = false;
            enter({ .controls_enabled = true, .region = PointerRegion::Content, .show_soon = true });
            drag_ended = true;
            if (r.edge_dragging)
                end_edge_drag();
            else if (r.image_panning)
                pan_end();
        } else if (r.edge_dragging && left) {
            r.last_cursor = cursor;
            edge_tick = true;
            region = PointerRegion::Outside;
            enabled = false;
        } else if (r.edge_dragging) {
            end_edge_drag();
        } else if (edge && left) {
            start_edge_drag();
        } else if (!left && r.image_panning) {
            pan_end();
        }
    });
    Json const pin_only { { "pinId", watch.pin_id } };
    if (drag_ended)
        emit_while_pin_exists(app, pin_exists, "pin:window-drag-ended", pin_only);
    if (pan_ended)
        emit_while_pin_exists(app, pin_exists, "pin:image-pan-ended", pin_only);

    // 4. The controls window takes the pointer only while it is shown under the pointer.
    bool const ignore = region != PointerRegion::Controls || !(enabled && shown0);
    bool ignore_changed = false;
    with_record(entry, [&](PinMonitorRecord& r) { ignore_changed = std::exchange(r.controls_ignore_mouse, ignore) != ignore; });
    if (ignore_changed)
        windows.set_window_ignores_pointer(watch.controls_label, ignore);

    // 5. What changed since the last tick.
    bool cursor_moved = false;
    bool region_changed = false;
    bool frame_changed = false;
    with_record(entry, [&](PinMonitorRecord const& r) {
        cursor_moved = r.last_cursor != cursor;
        region_changed = r.last_region != region;
        frame_changed = r.last_pin_frame != pin_frame;
    });

    // 6. A press on the edge band resizes the window: the controls stay away until it ends.
    if (edge_tick) {
        bool was_shown = false;
        with_record(entry, [&](PinMonitorRecord& r) {
            was_shown = std::exchange(r.controls_shown, false);
            r.controls_ignore_mouse = true;
            r.show_at.reset();
            r.last_cursor = cursor;
            r.last_region = PointerRegion::Outside;
            r.last_pin_frame = pin_frame;
        });
        if (was_shown)
            hide_pin_controls(app, watch.pin_id, watch.pin_label, watch.controls_label, "outside");
        windows.set_window_ignores_pointer(watch.controls_label, true);
        return true;
    }

    // 7. Arming, cursor and image pan.
    std::optional<CursorIcon> send_cursor;
    std::optional<Point> pan_delta;
    with_record(entry, [&](PinMonitorRecord& r) {
        if (!r.armed) {
            if (region == PointerRegion::Content && r.pointer_has_left)
                r.armed = true;
            else if (region == PointerRegion::Outside)
                r.pointer_has_left = true;
        }
        auto const icon = pin_cursor_icon({ r.window_dragging, r.interaction_mode, r.image_panning }, region);
        if (r.last_cursor_icon != icon)
            send_cursor = r.last_cursor_icon = icon;
        if (r.interaction_mode == PinInteractionMode::Pan && r.can_pan && r.image_panning && cursor) {
            // Pointer and windows share one space of logical points here: the delta needs no scaling.
            if (r.pan_anchor && *r.pan_anchor != *cursor)
                pan_delta = Point { cursor->x - r.pan_anchor->x, cursor->y - r.pan_anchor->y };
            r.pan_anchor = cursor;
        } else {
            r.pan_anchor.reset();
        }
    });
    if (send_cursor)
        windows.set_window_cursor(watch.pin_label, *send_cursor);
    if (pan_delta)
        emit_while_pin_exists(app, pin_exists, "pin:pan-delta", Json { { "pinId", watch.pin_id }, { "dx", pan_delta->x }, { "dy", pan_delta->y } });

    // 8. The pin page learns where the pointer is; the controls follow the pin window.
    if (region_changed || (region == PointerRegion::Content && (cursor_moved || frame_changed)))
        emit_while_pin_exists(app, pin_exists, "pin:pointer-region-changed", Json { { "pinId", watch.pin_id }, { "region", enum_text(region) } });
    with_record(entry, [&](PinMonitorRecord& r) { r.last_region = region; });
    if (frame_changed) {
        place_pin_controls(app, watch.pin_label, watch.controls_label, shown0);
        with_record(entry, [&](PinMonitorRecord& r) { r.last_pin_frame = pin_frame; });
    }

    // 9. Visibility of the controls.
    enum class Action {
        Nothing,
        Hide,
        Show,
        IdleCheck,
        Wait,
    };
    Action action = Action::Nothing;
    char const* hide_reason = "";
    bool shown = false;
    bool focus_pin = false;
    with_record(entry, [&](PinMonitorRecord& r) {
        shown = r.controls_shown;
        if (!enabled) {
            if (shown)
                action = Action::Hide, hide_reason = "disabled";
            r.controls_ignore_mouse = true;
            r.last_cursor = cursor;
        } else if (region == PointerRegion::Outside) {
            if (shown)
                action = Action::Hide, hide_reason = "outside";
            r.show_at.reset();
            r.last_cursor = cursor;
        } else if (region == PointerRegion::Controls) {
            r.controls_shown = true;
            r.hide_deadline = now + delay;
            r.show_at.reset();
            r.last_cursor = cursor;
        } else if (!r.armed) {
            r.show_at.reset();
            r.hide_deadline = now + delay;
            r.last_cursor = cursor;
        } else {
            focus_pin = region_changed || cursor_moved || frame_changed;
            if (!r.show_at)
                action = cursor_moved ? Action::Show : Action::IdleCheck;
            else if (!shown && now >= *r.show_at)
                action = Action::Show;
            else if (!cursor_moved)
                action = Action::IdleCheck;
            else if (now >= *r.show_at)
                action = Action::Show;
            else
                action = Action::Wait;
            if (action == Action::IdleCheck && shown && now >= r.hide_deadline)
                action = Action::Hide, hide_reason = "idle";
            if (action == Action::Wait) {
                r.controls_ignore_mouse = true;
                r.hide_deadline = now + delay;
                r.last_cursor = cursor;
            }
        }
    });
    if (focus_pin)
        app.windows->focus_window(watch.pin_label);
    if (action == Action::Hide) {
        hide_pin_controls(app, watch.pin_id, watch.pin_label, watch.controls_label, hide_reason);
        with_record(entry, [&](PinMonitorRecord& r) {
            r.controls_shown = false;
            r.controls_ignore_mouse = true;
            r.last_cursor = cursor;
        });
    } else if (action == Action::Show) {
        bool const delivered = show_pin_controls(app, watch.pin_label, watch.controls_label);
        with_record(entry, [&](PinMonitorRecord& r) {
            r.controls_shown = r.controls_shown || delivered;
            r.controls_ignore_mouse = true;
            r.show_at.reset();
            r.hide_deadline = now + delay;
            r.last_cursor = cursor;
        });
    }
    return true;
}

} // namespace lumvexa
