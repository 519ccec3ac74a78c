#pragma once

// Pointer activity anywhere on the X display, seen through a connection of its own so that the
// thread that waits for it never touches GDK: the raw motion and button events of the master
// pointers, which the server sends to whoever asks on the root window.

#include <chrono>
#include <mutex>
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
    bool wait(std::chrono::milliseconds timeout);
    // Any thread.
    void interrupt();

private:
    bool open();

    std::string m_display_name;
    std::once_flag m_opened;
    _XDisplay* m_display { nullptr };
    int m_wake_fd { -1 };
};

} // namespace lumvexa::host
