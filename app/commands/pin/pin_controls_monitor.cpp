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

// What the tick sees of the pointer and the pin window; `r` is the record as the tick began.
PinWatchSight look(App& app, PinWatch const& watch, PinMonitorRecord const& r, MonitorClock::time_point now)
{
    auto& windows = desktop(app);
    auto const pointer = registry(app).pointer(windows, now);
    PinWatchSight seen;
    seen.left_button_down = pointer && pointer->left_button_down;
    if (pointer)
        seen.cursor = pointer->position;
    // While the pointer rests with its button up and nothing is dragged, the frame is the last one.
    bool const resting = !seen.left_button_down && r.last_cursor == seen.cursor && !r.window_dragging && !r.edge_dragging && !r.image_panning;
    seen.pin_frame = resting && r.last_pin_frame ? r.last_pin_frame : windows.window_frame(watch.pin_label);
    if (seen.cursor && seen.pin_frame) {
        auto const controls_frame = r.controls_shown ? windows.window_frame(watch.controls_label) : std::nullopt;
        seen.region = classify_pointer(*seen.cursor, *seen.pin_frame, controls_frame);
        // Where another window lies over the pin, the pointer is on that window, not on the pin:
        // of pins that overlap, only the uppermost shows its controls.
        auto const& under = pointer->window_under;
        if (seen.region == PointerRegion::Content && under && *under != watch.pin_label && *under != watch.controls_label)
            seen.region = PointerRegion::Outside;
        if (seen.region == PointerRegion::Content)
            seen.edge = pin_edge_at(*seen.cursor, *seen.pin_frame);
    }
    return seen;
}

// Carries out a tick's effects in their order. False when controls that were hidden were to show but
// had no window yet.
bool carry_out(App& app, PinWatch const& watch, PinWatchEffects const& effects)
{
    auto& windows = desktop(app);
    Json const pin_only { { "pinId", watch.pin_id } };
    if (effects.window_drag_ended) {
        // The button is up: a move that began too late to see the release ends here.
        windows.end_window_move_drag(watch.pin_label);
        app.events->emit_all("pin:window-drag-ended", pin_only);
    }
    if (effects.image_pan_ended)
        app.events->emit_all("pin:image-pan-ended", pin_only);
    if (effects.controls_ignore_pointer)
        windows.set_window_ignores_pointer(watch.controls_label, *effects.controls_ignore_pointer);
    if (effects.cursor)
        windows.set_window_cursor(watch.pin_label, *effects.cursor);
    if (effects.pan_delta)
        app.events->emit_all("pin:pan-delta", Json { { "pinId", watch.pin_id }, { "dx", effects.pan_delta->x }, { "dy", effects.pan_delta->y } });
    if (effects.pointer_region_report)
        app.events->emit_all("pin:pointer-region-changed", Json { { "pinId", watch.pin_id }, { "region", enum_text(*effects.pointer_region_report) } });
    if (effects.place_controls)
        place_pin_controls(app, watch.pin_label, watch.controls_label, effects.controls_were_shown);
    if (effects.focus_pin)
        app.windows->focus_window(watch.pin_label);
    if (effects.hide_controls)
        hide_pin_controls(app, watch.pin_id, watch.pin_label, watch.controls_label, *effects.hide_controls);
    if (effects.show_controls && !show_pin_controls(app, watch.pin_label, watch.controls_label))
        return effects.controls_were_shown;
    return true;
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

Result<void> start_pin_edge_drag(App& app, std::string const& pin_id, WindowEdge edge)
{
    auto const pin_label = TRY(pin_window_label(pin_id));
    if (!app.windows->window_exists(pin_label))
        return error("Pin window not found.");
    // The watch keeps the controls away until the button is up, also when the resize cannot begin.
    bool marked = false;
    if (auto found = registry(app).find(pin_id); found && *found)
        marked = with_record(**found, [](PinMonitorRecord& r) { r.edge_dragging = true; });
    auto resized = desktop(app).begin_window_resize_drag(pin_label, edge);
    if (marked)
        wake_watches(app);
    return resized;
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

bool run_pin_monitor_tick(App& app, PinWatch const& watch, MonitorClock::time_point now)
{
    auto& entry = *watch.entry;
    // The watch goes on while its record is active and its lock sound.
    std::optional<PinMonitorRecord> looked_at;
    bool const sound = with_record(entry, [&](PinMonitorRecord& r) {
        if (r.active)
            looked_at = r;
        else
            r.thread_running = false;
    });
    if (!sound || !looked_at)
        return false;
    auto const seen = look(app, watch, *looked_at, now);
    // Decided on the record as it is when written back, so that no command's change since the look
    // is lost.
    PinWatchEffects effects;
    if (!with_record(entry, [&](PinMonitorRecord& r) {
            auto decision = decide_pin_watch_tick(r, seen, now, watch.delay);
            r = decision.record;
            effects = decision.effects;
        }))
        return false;
    if (!carry_out(app, watch, effects)) {
        // Not shown after all: the record takes its word back, and the controls show as soon as their
        // window is there, also to a pointer that rests on the pin meanwhile.
        with_record(entry, [&](PinMonitorRecord& r) {
            r.controls_shown = false;
            r.show_at = now;
        });
    }
    return true;
}

} // namespace lumvexa
