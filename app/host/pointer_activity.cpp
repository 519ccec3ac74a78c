#include "host/pointer_activity.h"

#include "host/main_loop.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace lumvexa::host {

PointerActivity::PointerActivity(std::string display_name)
    : m_display_name(std::move(display_name))
    , m_wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

PointerActivity::~PointerActivity()
{
    if (m_display)
        XCloseDisplay(m_display);
    if (m_wake_fd >= 0)
        close(m_wake_fd);
}

bool PointerActivity::open()
{
    if (m_display_name.empty() || m_wake_fd < 0)
        return false;
    Display* display = XOpenDisplay(m_display_name.c_str());
    if (!display)
        return false;
    // Raw events reach a client whoever grabs the pointer from version 2.1 on.
    int opcode = 0, first_event = 0, first_error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error) || XIQueryVersion(display, &major, &minor) != Success
        || major * 10 + minor < 21) {
        XCloseDisplay(display);
        return false;
    }
    m_display = display;
    return true;
}

void PointerActivity::report_devices(bool report)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (report) {
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
    }
    XIEventMask mask { XIAllMasterDevices, int(sizeof bits), bits };
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    XFlush(m_display);
}

bool PointerActivity::wait(std::chrono::milliseconds check_every)
{
    // Xlib keeps extension records process-wide: they are made on the main thread, with GDK's.
    std::call_once(m_opened, [this] { MainLoop::run_and_wait([this] { open(); }); });
    if (!m_display)
        return false;
    // Devices are reported only while a thread waits, so that no one leaves events unread; between
    // waits the place of the pointer tells whether it moved.
    report_devices(true);
    bool active = false;
    while (!active && !pointer_moved()) {
        pollfd watched[] { { ConnectionNumber(m_display), POLLIN, 0 }, { m_wake_fd, POLLIN, 0 } };
        uint64_t count = 0;
        // Only this thread reads the counter: a read that fails found it cleared already.
        if (poll(watched, 2, int(check_every.count())) > 0 && (watched[1].revents & POLLIN))
            active = read(m_wake_fd, &count, sizeof count) > 0;
        active = take_events() || active;
    }
    report_devices(false);
    // The sample is a round trip: it also brings in the events sent before, which are dropped.
    pointer_moved();
    take_events();
    return true;
}

bool PointerActivity::take_events()
{
    bool any = false;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        any = true;
    }
    return any;
}

bool PointerActivity::pointer_moved()
{
    Window root = 0, child = 0;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned buttons = 0;
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &window_x, &window_y, &buttons))
        return false;
    PointerSample const sample { x, y, buttons };
    // Without an earlier sample nothing says where the pointer was: it counts as moved.
    auto const previous = std::exchange(m_last_sample, sample);
    return !previous || *previous != sample;
}

void PointerActivity::interrupt()
{
    uint64_t const one = 1;
    // Only a full counter refuses the write, and a wake is pending then anyway.
    if (m_wake_fd >= 0 && write(m_wake_fd, &one, sizeof one) < 0)
        return;
}

} // namespace lumvexa::host
