#pragma once

// HostServices over GTK and WebKit: the windows, the events to their pages, the main loop.

#include "command_interface/host_services.h"
#include "host/clipboard.h"
#include "host/windows.h"

namespace lumvexa::host {

class Desktop final : public HostServices {
public:
    explicit Desktop(Windows& windows);

    void post(std::function<void()> job) override;
    void emit_to(std::string_view label, std::string_view event, Json payload) override;
    void emit_all(std::string_view event, Json payload) override;

    bool window_exists(std::string_view label) override;
    bool is_window_visible(std::string_view label) override;
    std::vector<std::string> window_labels() override;
    void show_window(std::string_view label) override;
    void hide_window(std::string_view label) override;
    void focus_window(std::string_view label) override;
    void request_user_attention(std::string_view label) override;

    Result<void> open_uri(std::string const& uri) override;
    void exit(int status) override;

    Clipboard& clipboard() override { return m_clipboard; }

private:
    // Runs `operation` on the window `label` (when it exists) on the main thread.
    void with_window(std::string_view label, void (*operation)(Window&));
    template<typename T>
    T ask(std::function<T()> const& question);

    Windows& m_windows;
    GtkClipboardReader m_clipboard;
};

} // namespace lumvexa::host
