/*
 * Decides whether a close request closes a window or is refused, and whether the process should
 * end. Both rules combine the current visibility of content windows with the enabled flag of
 * clipboard auto-pin, and nothing is cached between calls. Hiding the main window instead of
 * closing it keeps it available for a later show.
 */
#include "shell/main_window.h"

#include "command_interface/app.h"
#include "command_interface/desktop_service.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "commands/pin/pin_geometry.h"

#include <chrono>
#include <thread>

namespace lumvexa {

namespace {

constexpr auto QUIT_RULE_DELAY = std::chrono::milliseconds(180);

// A content window other than "main" that the user can see keeps the main window from closing.
bool other_content_window_visible(WindowControl& windows)
{
    for (auto const& label : windows.window_labels()) {
        // "main" is left out because it is normally still visible while its own close is being
        // decided; counting it would make every such close a hide.
        if (label != MAIN_WINDOW_LABEL && is_content_window_label(label) && windows.is_window_visible(label))
            return true;
    }
    return false;
}

} // namespace

bool is_content_window_label(std::string_view label)
{
    return label == MAIN_WINDOW_LABEL || label == "fullscreen-viewer" || is_pin_window_label(label);
}

bool is_clipboard_auto_pin_enabled(App& app)
{
    return app.clipboard_auto_pin && read_auto_pin_status(*app.clipboard_auto_pin).enabled;
}

void hide_main_window(App& app)
{
    app.windows->hide_window(MAIN_WINDOW_LABEL);
}

bool handle_main_window_close_request(App& app)
{
    if (other_content_window_visible(*app.windows) || is_clipboard_auto_pin_enabled(app)) {
        hide_main_window(app);
        return false;
    }
    return true;
}

bool handle_window_close_request(App& app, std::string_view label)
{
    if (is_pin_window_label(label))
        return false;
    return label != MAIN_WINDOW_LABEL || handle_main_window_close_request(app);
}

void quit_when_no_window_visible(App& app)
{
    std::this_thread::sleep_for(QUIT_RULE_DELAY);
    // State is read only after the wait, so a window shown or auto-pin switched on within the 180
    // ms still prevents the exit.
    if (is_clipboard_auto_pin_enabled(app))
        return;
    WindowControl& windows = *app.windows;
    for (auto const& label : windows.window_labels()) {
        if (is_content_window_label(label) && windows.is_window_visible(label))
            return;
    }
    app.desktop->exit(0);
}

} // namespace lumvexa
