#pragma once

// The desktop as command bodies see it. The host layer implements it over GTK and WebKit;
// tests use fakes. Every method may be called from any thread unless it says otherwise: window
// operations called on the main thread take effect at once, from another thread they are queued to
// the main loop in the order sent; queries from another thread wait for the main loop's answer.

#include "command_interface/clipboard.h"
#include "core/json.h"
#include "core/result.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

class HostServices {
public:
    virtual ~HostServices() = default;

    // Runs `job` on the main thread, after the current main-loop iteration.
    virtual void post(std::function<void()> job) = 0;

    // Sends an event to the window `label`, or to every window. Events wait for the page to load.
    virtual void emit_to(std::string_view label, std::string_view event, Json payload) = 0;
    virtual void emit_all(std::string_view event, Json payload) = 0;

    // Windows by label. A missing window is ignored by the operations and answers false/nothing.
    [[nodiscard]] virtual bool window_exists(std::string_view label) = 0;
    [[nodiscard]] virtual bool is_window_visible(std::string_view label) = 0;
    [[nodiscard]] virtual std::vector<std::string> window_labels() = 0;
    // Unminimises and shows the window.
    virtual void show_window(std::string_view label) = 0;
    virtual void hide_window(std::string_view label) = 0;
    // Brings the window to the front with the keyboard focus, when it is shown and not minimised.
    virtual void focus_window(std::string_view label) = 0;
    // Marks the window as wanting the user's attention (the urgency hint) until it gets the focus.
    virtual void request_user_attention(std::string_view label) = 0;

    // Opens a web link with the desktop's default handler; answers once the handler has started.
    [[nodiscard]] virtual Result<void> open_uri(std::string const& uri) = 0;

    // Ends the application with `status`.
    virtual void exit(int status) = 0;

    // The desktop clipboard.
    [[nodiscard]] virtual Clipboard& clipboard() = 0;
};

} // namespace lumvexa
