#pragma once

// The pointer watch of each pin: a registry of records, one per pin, and one thread that ticks every
// watch each 60 ms: it samples the pointer, shows, hides and places the pins' controls windows, sets
// the pins' cursors and reports the end of window drags and image pans to the pin pages. While no
// watch has anything to follow, the thread waits for the pointer or a command instead. Any thread.

#include "commands/pin/pin_watch_decision.h"
#include "core/poisonable_mutex.h"
#include "core/result.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct App;

// A record and its own lock; shared by the registry and the watch that ticks it.
struct PinMonitorEntry {
    PoisonableMutex lock;
    PinMonitorRecord record;
};

// What the ticking thread holds of one pin.
struct PinWatch {
    std::string pin_id;
    std::string pin_label;
    std::string controls_label;
    std::chrono::milliseconds delay;
    std::shared_ptr<PinMonitorEntry> entry;
};

class PinControlsMonitor {
public:
    // The entry of `pin_id`, made when missing.
    [[nodiscard]] Result<std::shared_ptr<PinMonitorEntry>> ensure(std::string const& pin_id);
    [[nodiscard]] Result<std::shared_ptr<PinMonitorEntry>> find(std::string const& pin_id);
    // The pointer as the display gives it; a reading younger than half a tick is shared.
    [[nodiscard]] std::optional<PointerState> pointer(DesktopWindows&, MonitorClock::time_point now);
    // Takes the entry out of the registry; its watch ends at its next tick.
    [[nodiscard]] Result<std::shared_ptr<PinMonitorEntry>> remove(std::string const& pin_id);
    // Hands a watch to the ticking thread, which starts when it is not running.
    [[nodiscard]] Result<void> add_watch(App&, PinWatch);

    // Runs `work` with the registry locked (the lock order is the registry, then one entry).
    template<typename Work>
    auto with_registry(Work&& work) -> decltype(work(std::declval<std::map<std::string, std::shared_ptr<PinMonitorEntry>, std::less<>>&>()))
    {
        return m_lock.locked([&] { return work(m_entries); });
    }

private:
    PoisonableMutex m_lock;
    std::map<std::string, std::shared_ptr<PinMonitorEntry>, std::less<>> m_entries;
    std::mutex m_pointer_lock;
    std::optional<MonitorClock::time_point> m_pointer_read_at;
    std::optional<PointerState> m_pointer;
    std::mutex m_watch_lock;
    std::vector<PinWatch> m_watches;
    bool m_ticking { false };

    void run_watches(App&);
};

// The commands' bodies.
[[nodiscard]] Result<void> start_pin_controls_monitor(App&, std::string const& pin_id, uint64_t content_hide_delay_ms);
[[nodiscard]] Result<void> stop_pin_controls_monitor(App&, std::string const& pin_id);
[[nodiscard]] Result<void> set_pin_interaction_state(App&, std::string const& pin_id, std::string_view mode, bool can_pan, bool image_panning);
[[nodiscard]] Result<void> set_pin_controls_enabled(App&, std::string const& pin_id, bool enabled, uint64_t content_hide_delay_ms);
[[nodiscard]] Result<void> start_pin_content_drag(App&, std::string const& pin_id);
// Resizes the pin by `edge` with the pointer while the button is held, as a press on the edge band.
[[nodiscard]] Result<void> start_pin_edge_drag(App&, std::string const& pin_id, WindowEdge edge);
// The controls_shown flag of the pin's record; false without one.
[[nodiscard]] bool pin_controls_shown(App&, std::string const& pin_id);

// One tick of a pin's watch at `now`: it looks at the pointer and the pin window, decides on the
// record, writes the record back and carries out the decision. False once the watch has ended. The
// thread calls it every 60 ms; tests call it directly.
bool run_pin_monitor_tick(App&, PinWatch const&, MonitorClock::time_point now);

} // namespace lumvexa
