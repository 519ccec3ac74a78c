#pragma once

// The start-up timeline: with LUMVEXA_TRACE_STARTUP=1 in the environment, one line per start-up step
// on standard error, "startup: <step> <monotonic clock in µs> +<ms since process start>ms", each
// step once. Off by default, and then nothing is watched. Main thread only.

#include <string_view>
#include <webkit2/webkit2.h>

namespace lumvexa::host::startup_timeline {

// Reads the switch and, when on, marks "process-start". Call first in the process.
void begin();

// Marks `step` unless it was marked before.
void mark(std::string_view step);

// Marks the main window's steps as they happen: "window-mapped", "web-process-up" (the page's load
// has started in the web process), "first-paint" (the view's first frame after the page
// committed) and "page-loaded".
void follow_main_window(GtkWidget* window, WebKitWebView* view);

// Marks "page-script-ready" at the main page's first call. Answers the step that the answer to
// this call completes ("state-loaded" for the main page's settings), or null.
[[nodiscard]] char const* note_call(std::string_view label, std::string_view command);

} // namespace lumvexa::host::startup_timeline
