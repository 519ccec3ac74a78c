#pragma once

// Pointer activity anywhere on the X display, seen through a connection of its own so that the
// thread that waits for it never touches GDK: the raw motion and button events of the master
// pointers, which the server sends to whoever asks on the root window, and the pointer's place,
// looked at now and then, for pointers that programs move (warp) without a device.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

struct _XDisplay;

namespace lumvexa::host {

class PointerActivity {
public:
    // `display_name` is the X display to watch; empty where the desktop is not X.
    explicit PointerActivity(std::string display_name);
    ~PointerActivity();
    PointerActivity(PointerActivity const&) = delete;
    PointerActivity& operator=(PointerActivity const&) = delete;

    // See DesktopWindows::wait_for_pointer_activity. One waiting thread at a time, never the main
    // thread.
    bool wait(std::chrono::milliseconds check_every);
    // Any thread.
    void interrupt();

private:
    struct PointerSample {
        int x { 0 };
        int y { 0 };
        unsigned buttons { 0 };
        bool operator==(PointerSample const&) const = default;
    };

    bool open();
    // Asks for the raw motion and button events of the master pointers, or for none.
    void report_devices(bool report);
    // Whether events arrived since the last call; they are dropped.
    bool take_events();
    // Whether the pointer's place or buttons differ from the last sample; takes a new one.
    bool pointer_moved();

    std::string m_display_name;
    std::once_flag m_opened;
    _XDisplay* m_display { nullptr };
    int m_wake_fd { -1 };
    std::optional<PointerSample> m_last_sample;
};

} // namespace lumvexa::host
