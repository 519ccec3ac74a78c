/*
 * Records start-up steps to standard error, each at most once, from three sources: direct calls to
 * mark, GTK and WebKit signals on the main window, and the page's own calls through note_call. All
 * of them end in record, which shares g_marked and g_started. Because begin sets that state up,
 * follow_main_window connects nothing unless begin ran earlier with the switch on.
 */
#include "host/startup_timeline.h"

#include "command_interface/window_control.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace lumvexa::host::startup_timeline {

namespace {

bool g_on = false;
gint64 g_started = 0;
// Allocated only when tracing is on, so record may be reached only behind a g_on check. The
// transparent comparator lets a string_view be looked up without building a string.
std::set<std::string, std::less<>>* g_marked = nullptr;

gboolean on_map(GtkWidget* window, GdkEvent*, gpointer)
{
    mark("window-mapped");
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_map), nullptr);
    return FALSE;
}

gboolean on_draw_after_commit(GtkWidget* view, cairo_t*, gpointer)
{
    mark("first-paint");
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_draw_after_commit), nullptr);
    return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        mark("web-process-up");
        break;
    case WEBKIT_LOAD_COMMITTED:
        // Connected only at commit, so frames drawn before the page arrived do not count as its
        // first paint.
        g_signal_connect_after(view, "draw", G_CALLBACK(on_draw_after_commit), nullptr);
        break;
    case WEBKIT_LOAD_FINISHED:
        mark("page-loaded");
        g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
        break;
    default:
        break;
    }
}

// Prints a step the first time it is reached, `now` after the process started.
void record(std::string_view step, gint64 now)
{
    if (g_marked->contains(step))
        return;
    g_marked->emplace(step);
    // Both clock readings are in microseconds: a step 1,234,500 after g_started prints as
    // +1234.5ms.
    std::fprintf(stderr, "startup: %.*s %lld +%.1fms\n", static_cast<int>(step.size()), step.data(),
        static_cast<long long>(now), static_cast<double>(now - g_started) / 1000.0);
}

} // namespace

void begin()
{
    char const* value = std::getenv("LUMVEXA_TRACE_STARTUP");
    g_on = value && std::string_view(value) == "1";
    if (!g_on)
        return;
    g_marked = new std::set<std::string, std::less<>>;
    g_started = g_get_monotonic_time();
    record("process-start", g_started);
}

void mark(std::string_view step)
{
    if (g_on)
        record(step, g_get_monotonic_time());
}

void follow_main_window(GtkWidget* window, WebKitWebView* view)
{
    if (!g_on)
        return;
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

char const* note_call(std::string_view label, std::string_view command)
{
    if (!g_on || label != MAIN_WINDOW_LABEL)
        return nullptr;
    // Runs on each call from the main window; record drops the repeats.
    mark("page-script-ready");
    return command == "load_app_state" ? "state-loaded" : nullptr;
}

} // namespace lumvexa::host::startup_timeline
