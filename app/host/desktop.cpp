/*
 * Lets code on other threads work with windows and the main loop, which belong to the main thread.
 * Window questions go through `ask`, which waits for the answer; events and window commands are
 * handed over as jobs that carry their own copies of the arguments and look the window up only
 * when they run. Both ways of stopping go through `end`, and a restart leaves its successor behind
 * for whoever runs after the loop. Opening a link needs no window and stays on the calling thread.
 */
#include "host/desktop.h"

#include "host/bridge_message.h"
#include "host/main_loop.h"
#include "host/own_environment.h"

#include "core/process.h"

#include <chrono>
#include <gio/gio.h>
#include <string>

namespace lumvexa::host {

// `windows` is held by reference and queued jobs capture `this`, so both must outlive every job
// handed to the main loop.
GtkDesktop::GtkDesktop(Windows& windows, std::function<void()> before_end)
    : m_windows(windows)
    , m_before_end(std::move(before_end))
{
}

template<typename T>
T GtkDesktop::ask(std::function<T()> const& question)
{
    // Once the main loop has ended there are no windows to ask about: false or nothing.
    T answer {};
    // Capturing by reference works because this call waits; a job that outlived it would write
    // into a dead `answer`.
    MainLoop::run_and_wait([&] { answer = question(); });
    return answer;
}

void GtkDesktop::post(std::function<void()> job)
{
    MainLoop::post(std::move(job));
}

void GtkDesktop::post_after(std::chrono::milliseconds delay, std::function<void()> job)
{
    MainLoop::post_after(delay, std::move(job));
}

void GtkDesktop::emit_to(std::string_view label, std::string_view event, Json payload)
{
    // The views may point at text that is gone when the job runs, hence the copies. The payload
    // becomes text on the calling thread, and a label without a window by then drops the event.
    MainLoop::run_on_main([this, label = std::string(label), event = std::string(event), payload = to_json_text(payload)] {
        if (auto* window = m_windows.find(label))
            m_windows.emit(*window, event, payload);
    });
}

void GtkDesktop::emit_all(std::string_view event, Json payload)
{
    // The payload is serialized once for all windows. The lookup is dereferenced unchecked, so
    // `emit` must not remove a window during this loop.
    MainLoop::run_on_main([this, event = std::string(event), payload = to_json_text(payload)] {
        for (auto const& label : m_windows.labels())
            m_windows.emit(*m_windows.find(label), event, payload);
    });
}

bool GtkDesktop::window_exists(std::string_view label)
{
    return ask<bool>([&] { return m_windows.find(label) != nullptr; });
}

bool GtkDesktop::is_window_visible(std::string_view label)
{
    return ask<bool>([&] {
        auto const* window = m_windows.find(label);
        return window && Windows::is_visible(*window);
    });
}

std::vector<std::string> GtkDesktop::window_labels()
{
    return ask<std::vector<std::string>>([&] { return m_windows.labels(); });
}

void GtkDesktop::with_window(std::string_view label, void (*operation)(Window&))
{
    MainLoop::run_on_main([this, label = std::string(label), operation] {
        if (auto* window = m_windows.find(label))
            operation(*window);
    });
}

void GtkDesktop::show_window(std::string_view label)
{
    with_window(label, Windows::show);
}

void GtkDesktop::show_window_unfocused(std::string_view label)
{
    with_window(label, Windows::show_unfocused);
}

void GtkDesktop::hide_window(std::string_view label)
{
    with_window(label, Windows::hide);
}

void GtkDesktop::focus_window(std::string_view label)
{
    with_window(label, Windows::focus);
}

void GtkDesktop::request_user_attention(std::string_view label)
{
    with_window(label, Windows::request_attention);
}

Result<void> GtkDesktop::open_uri(std::string const& uri)
{
    // xdg-open hands the link to the desktop's browser and ends, with a status other than 0 when no
    // browser took it. Where it starts the browser itself it runs on with it: that is a link opened.
    constexpr std::chrono::seconds OPENER_GRACE { 10 };
    // A failed start returns here through TRY. An empty `ended` means the opener was still running
    // and counts as success, as status 0 does.
    auto const ended = TRY(start_program_and_watch("xdg-open", { uri }, OPENER_GRACE, own_variables()));
    if (ended && *ended != 0)
        return error("xdg-open ended with status " + std::to_string(*ended));
    return {};
}

void GtkDesktop::notify(std::string const& body)
{
    MainLoop::post([body] {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus)
            return;
        // The freedesktop notification service; where none runs the call fails, unheard.
        constexpr int SHOWN_MS = 4000;
        // The two null arguments fill `as` and `a{sv}`, giving empty lists of actions and hints;
        // 0U replaces no earlier notification.
        g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify",
            g_variant_new("(susssasa{sv}i)", "Lumvexa", 0U, "", "Lumvexa", body.c_str(), nullptr, nullptr, SHOWN_MS), nullptr,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        g_object_unref(bus);
    });
}

void GtkDesktop::end(int status)
{
    // The callback runs before the quit request and must not be empty, as calling an empty
    // std::function throws.
    m_before_end();
    MainLoop::quit(status);
}

void GtkDesktop::exit(int status)
{
    MainLoop::run_on_main([this, status] { end(status); });
}

void GtkDesktop::restart(std::vector<std::string> successor)
{
    MainLoop::post([this, successor = std::move(successor)] {
        // Stored before the loop is told to quit, so `requested_successor` has it once the loop
        // has ended.
        m_successor = successor;
        end(0);
    });
}

} // namespace lumvexa::host
