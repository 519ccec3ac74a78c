#pragma once

// The main window's run events and the quit rule: when the main window is shown, hidden or allowed
// to close, and when the application ends because no window the user can see is left.

#include "command_interface/window_control.h"

#include <string_view>

namespace lumvexa {

struct App;

// "main", "fullscreen-viewer", or a label beginning with "pin-" but not with "pin-controls-".
[[nodiscard]] bool is_content_window_label(std::string_view label);

// The enabled flag of the clipboard auto-pin controller, paused or not; false without one.
[[nodiscard]] bool is_clipboard_auto_pin_enabled(App& app);

void hide_main_window(App& app);

// The close rule, asked when the user closes the window "main" (main thread): true lets it close;
// false means it was hidden instead, because another content window is visible or clipboard
// auto-pin is enabled.
[[nodiscard]] bool handle_main_window_close_request(App& app);

// The close rule of every window (main thread): true lets it close. A pin window stays, since its
// page closes the pin itself with its controls window, session and snapshot; "main" follows
// handle_main_window_close_request; any other window closes.
[[nodiscard]] bool handle_window_close_request(App& app, std::string_view label);

// The quit rule: after 180 ms, exits with status 0 unless clipboard auto-pin is enabled or a
// content window is visible. Blocks its thread; run it on a thread of its own.
void quit_when_no_window_visible(App& app);

} // namespace lumvexa
