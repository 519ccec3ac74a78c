#pragma once

// The application's windows by label, as command bodies see them. The host implements it over GTK;
// tests use a table of labels. Any thread: operations called on the main thread take effect at
// once, from another thread they are queued to the main loop in the order sent; queries from
// another thread wait for the main loop's answer. A missing window is ignored by the operations
// and answers false or nothing, and so is every window once the application is ending.

#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct App;

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

class WindowControl {
public:
    virtual ~WindowControl() = default;

    [[nodiscard]] virtual bool window_exists(std::string_view label) = 0;
    [[nodiscard]] virtual bool is_window_visible(std::string_view label) = 0;
    [[nodiscard]] virtual std::vector<std::string> window_labels() = 0;
    // Unminimises and shows the window.
    virtual void show_window(std::string_view label) = 0;
    // Shows the window when it is hidden, without giving it the focus and beneath the window that
    // has it; a minimised window stays minimised.
    virtual void show_window_unfocused(std::string_view label) = 0;
    virtual void hide_window(std::string_view label) = 0;
    // Brings the window to the front with the keyboard focus, when it is shown and not minimised.
    virtual void focus_window(std::string_view label) = 0;
    // Marks the window as wanting the user's attention (the urgency hint) until it gets the focus.
    virtual void request_user_attention(std::string_view label) = 0;
};

// Unminimises, shows and focuses the window "main" and asks for the user's attention; nothing
// without window control or a window "main". Any thread.
void show_main_window(App& app);

// Shows the window "main" when it is hidden, leaving the focus and the top of the stack to the
// window the user works in; nothing without window control or a window "main". Any thread.
void show_main_window_unfocused(App& app);

} // namespace lumvexa
