#pragma once

// The host's services over GTK, WebKit and GIO: the main loop, the events to the pages, the
// windows and the desktop session.

#include "command_interface/desktop_service.h"
#include "command_interface/events.h"
#include "command_interface/main_thread.h"
#include "command_interface/window_control.h"
#include "host/windows.h"

#include <optional>

namespace lumvexa::host {

class GtkDesktop final : public MainThread, public Events, public WindowControl, public lumvexa::Desktop {
public:
    // `before_end` runs on the main thread when `exit` or `restart` is about to end the main loop.
    GtkDesktop(Windows& windows, std::function<void()> before_end);

    void post(std::function<void()> job) override;
    void post_after(std::chrono::milliseconds delay, std::function<void()> job) override;
    void emit_to(std::string_view label, std::string_view event, Json payload) override;
    void emit_all(std::string_view event, Json payload) override;

    bool window_exists(std::string_view label) override;
    bool is_window_visible(std::string_view label) override;
    std::vector<std::string> window_labels() override;
    void show_window(std::string_view label) override;
    void show_window_unfocused(std::string_view label) override;
    void hide_window(std::string_view label) override;
    void focus_window(std::string_view label) override;
    void request_user_attention(std::string_view label) override;

    Result<void> open_uri(std::string const& uri) override;
    void notify(std::string const& body) override;
    void exit(int status) override;
    void restart(std::vector<std::string> successor) override;

    // The successor `restart` asked for, once the main loop has ended. Main thread.
    std::optional<std::vector<std::string>> const& requested_successor() const { return m_successor; }

private:
    // Runs `operation` on the window `label` (when it exists) on the main thread.
    void with_window(std::string_view label, void (*operation)(Window&));
    template<typename T>
    T ask(std::function<T()> const& question);
    // Ends the main loop with `status`. Main thread.
    void end(int status);

    Windows& m_windows;
    std::function<void()> m_before_end;
    std::optional<std::vector<std::string>> m_successor;
};

} // namespace lumvexa::host
