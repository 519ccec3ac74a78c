/*
 * Carries out window, monitor and pointer requests on GTK, whatever thread most of them come from.
 * Requests that return a result go through on_window, which blocks until the main thread has
 * answered, while those without one go through queue_on_window or run_on_main and return no
 * failure. Both helpers look the window up by label at the moment they run, so a window closed in
 * between is simply not found. Opening a window and waiting for pointer activity are the
 * exceptions that run directly on the calling thread.
 */
#include "host/tool_windows.h"

#include "host/gobject.h"
#include "host/main_loop.h"
#include "host/pointer_drag.h"
#include "host/windows.h"

#include <cmath>
#include <gdk/gdkx.h>

namespace lumvexa::host {

namespace {

constexpr std::string_view WINDOW_NOT_FOUND = "window not found";

// Rounds to the nearest whole pixel, halves away from zero: 99.6 gives 100 and -2.5 gives -3,
// where a plain cast would give 99 and -2.
int to_int(double value)
{
    return int(std::lround(value));
}

Rect to_rect(GdkRectangle const& r)
{
    return { double(r.x), double(r.y), double(r.width), double(r.height) };
}

// The work area leaves out space reserved by panels: a 1920x1080 monitor with a 40 pixel bar has a
// work area 1040 high.
Monitor describe(GdkMonitor* monitor)
{
    GdkRectangle frame {};
    GdkRectangle work_area {};
    gdk_monitor_get_geometry(monitor, &frame);
    // GDK gives the whole monitor where no window manager publishes a work area.
    gdk_monitor_get_workarea(monitor, &work_area);
    return { to_rect(frame), to_rect(work_area), double(gdk_monitor_get_scale_factor(monitor)) };
}

char const* cursor_name(CursorIcon icon)
{
    switch (icon) {
    case CursorIcon::Default:
        return "default";
    case CursorIcon::Crosshair:
        return "crosshair";
    case CursorIcon::Move:
        return "move";
    case CursorIcon::Grab:
        return "grab";
    case CursorIcon::Grabbing:
        return "grabbing";
    case CursorIcon::ResizeVertical:
        return "ns-resize";
    case CursorIcon::ResizeHorizontal:
        return "ew-resize";
    case CursorIcon::ResizeFalling:
        return "nwse-resize";
    // Leaves the switch for the final return, so the function returns a name on every path.
    case CursorIcon::ResizeRising:
        break;
    }
    return "nesw-resize";
}

// The constructor calls this once, so the default display must already be open for its name to be
// found.
std::string x_display_name()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? gdk_display_get_name(display) : "";
}

} // namespace

ToolWindows::ToolWindows(Windows& windows)
    : m_windows(windows)
    , m_pointer_activity(x_display_name())
{
}

// Runs `operation` on the window on the main thread and waits for its answer; a missing window
// answers `missing`.
template<typename T, typename Operation>
static T on_window(Windows& windows, std::string_view label, T missing, Operation operation)
{
    // Stays as the answer when the window is not found or the operation never runs. Capturing by
    // reference is fine here because the caller's frame outlives the blocking call.
    T answer = missing;
    MainLoop::run_and_wait([&] {
        if (auto* window = windows.find(label))
            answer = operation(*window);
    });
    return answer;
}

// Queues `operation` on the window to the main loop (runs at once on the main thread).
template<typename Operation>
static void queue_on_window(Windows& windows, std::string_view label, Operation operation)
{
    // The label is copied because the caller's text may be gone by the time this runs. The
    // operation is copied too, so it must not capture the caller's locals by reference. The window
    // table is held by reference and has to outlive the queue.
    MainLoop::run_on_main([&windows, label = std::string(label), operation] {
        if (auto* window = windows.find(label))
            operation(*window);
    });
}

// Uses the window table and GTK without passing through MainLoop, so it must be called on the main
// thread. Labels are unique: a second window with the same one is refused before anything is
// created.
Result<void> ToolWindows::open_tool_window(ToolWindowSpec const& spec)
{
    if (m_windows.find(spec.label))
        return error("a window labelled `" + spec.label + "` already exists");
    // A window that is not resizable gets its own size as both minimum and maximum: a width of
    // 320.4 becomes 320 for all three. A resizable one takes its limits from the spec, and an
    // absent maximum stays absent. Without a position, x and y are left unset.
    WindowSpec const window_spec {
        .label = spec.label,
        .url = spec.url,
        .title = spec.title,
        .x = spec.position ? std::optional(to_int(spec.position->x)) : std::nullopt,
        .y = spec.position ? std::optional(to_int(spec.position->y)) : std::nullopt,
        .width = to_int(spec.width),
        .height = to_int(spec.height),
        .min_width = to_int(spec.resizable ? spec.min_width : spec.width),
        .min_height = to_int(spec.resizable ? spec.min_height : spec.height),
        .max_width = spec.resizable ? (spec.max_width ? std::optional(to_int(*spec.max_width)) : std::nullopt) : std::optional(to_int(spec.width)),
        .max_height = spec.resizable ? (spec.max_height ? std::optional(to_int(*spec.max_height)) : std::nullopt) : std::optional(to_int(spec.height)),
        // Fixed sizes are kept by the size hints, so that the window can still be given a new one.
        .resizable = true,
        .decorated = false,
        .visible = spec.visible,
        .focus = spec.focused,
        .skip_taskbar = true,
        .always_on_top = spec.keep_above,
        .on_all_workspaces = true,
        .focusable = spec.focusable,
        .transparent = spec.transparent,
        .owner = spec.owner,
    };
    Window& window = m_windows.open(window_spec);
    // Creates the native window now, even for a window that is not to be visible yet.
    gtk_widget_realize(GTK_WIDGET(window.window));
    if (spec.focused)
        Windows::focus(window);
    return {};
}

void ToolWindows::destroy_window(std::string_view label)
{
    MainLoop::run_on_main([this, label = std::string(label)] { m_windows.destroy(label); });
}

// Empty when no window has this label.
std::optional<Rect> ToolWindows::window_frame(std::string_view label)
{
    return on_window(m_windows, label, std::optional<Rect> {}, [](Window& window) -> std::optional<Rect> { return to_rect(Windows::frame(window)); });
}

Result<void> ToolWindows::move_window(std::string_view label, Point top_left)
{
    return on_window(m_windows, label, Result<void>(error(std::string(WINDOW_NOT_FOUND))), [&](Window& window) -> Result<void> {
        Windows::move(window, to_int(top_left.x), to_int(top_left.y));
        return {};
    });
}

Result<void> ToolWindows::resize_window(std::string_view label, double width, double height)
{
    return on_window(m_windows, label, Result<void>(error(std::string(WINDOW_NOT_FOUND))), [&](Window& window) -> Result<void> {
        // Keeps each side at one pixel or more, since a width of 0.4 would round to 0.
        Windows::resize(window, std::max(1, to_int(width)), std::max(1, to_int(height)));
        return {};
    });
}

void ToolWindows::set_window_size_limits(std::string_view label, double min_width, double min_height, double max_width, double max_height)
{
    queue_on_window(m_windows, label, [=](Window& window) {
        window.min_size = std::pair { to_int(min_width), to_int(min_height) };
        Windows::set_max_size(window, std::pair { to_int(max_width), to_int(max_height) });
    });
}

// The ratio is width divided by height, so 400 by 300 gives about 1.33; height must not be zero.
// Only the ratio is taken from these two, while the minimum size is stored separately.
Result<void> ToolWindows::set_window_aspect(std::string_view label, double width, double height, double min_width, double min_height)
{
    return on_window(m_windows, label, Result<void>(error("Pin native handle is unavailable.")), [&](Window& window) -> Result<void> {
        window.min_size = std::pair { to_int(min_width), to_int(min_height) };
        Windows::set_aspect(window, width / height);
        return {};
    });
}

Result<void> ToolWindows::set_window_opacity(std::string_view label, double opacity)
{
    return on_window(m_windows, label, Result<void>(error("Pin window native handle is unavailable.")), [&](Window& window) -> Result<void> {
        // The opacity property reaches the X window only once it exists.
        gtk_widget_realize(GTK_WIDGET(window.window));
        gtk_widget_set_opacity(GTK_WIDGET(window.window), opacity);
        return {};
    });
}

void ToolWindows::set_window_ignores_pointer(std::string_view label, bool ignore)
{
    queue_on_window(m_windows, label, [ignore](Window& window) {
        if (!ignore) {
            // A null region removes the input shape, so the whole window takes the pointer again.
            gtk_widget_input_shape_combine_region(GTK_WIDGET(window.window), nullptr);
            return;
        }
        // An empty region contains no pixel, so clicks pass through to whatever lies below while
        // the window is still drawn. GTK keeps its own copy, which is why the region can be
        // released right after.
        cairo_region_t* empty = cairo_region_create();
        gtk_widget_input_shape_combine_region(GTK_WIDGET(window.window), empty);
        cairo_region_destroy(empty);
    });
}

void ToolWindows::set_window_cursor(std::string_view label, CursorIcon icon)
{
    // The page sets the same cursor through its style; this covers the moment before it does.
    queue_on_window(m_windows, label, [icon](Window& window) {
        // The view has no native window until it is realized, and then there is nothing to set a
        // cursor on.
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window.view));
        if (!native)
            return;
        GObjectPtr<GdkCursor> const cursor(gdk_cursor_new_from_name(gdk_window_get_display(native), cursor_name(icon)));
        gdk_window_set_cursor(native, cursor.get());
    });
}

void ToolWindows::set_window_focusable(std::string_view label, bool focusable)
{
    queue_on_window(m_windows, label, [focusable](Window& window) { gtk_window_set_accept_focus(window.window, focusable); });
}

Result<void> ToolWindows::begin_window_move_drag(std::string_view label)
{
    // Can fail in two ways with different messages: the window is missing, or start_dragging
    // declined because no button is held.
    return on_window(m_windows, label, Result<void>(error(std::string(WINDOW_NOT_FOUND))), [this](Window& window) -> Result<void> {
        if (!start_dragging(m_windows, window))
            return error(std::string(BUTTON_NOT_HELD));
        return {};
    });
}

void ToolWindows::end_window_move_drag(std::string_view label)
{
    queue_on_window(m_windows, label, [](Window& window) { end_dragging(window); });
}

Result<void> ToolWindows::begin_window_resize_drag(std::string_view label, WindowEdge edge)
{
    return on_window(m_windows, label, Result<void>(error(std::string(WINDOW_NOT_FOUND))), [this, edge](Window& window) -> Result<void> {
        if (!start_resizing(m_windows, window, edge))
            return error(std::string(BUTTON_NOT_HELD));
        return {};
    });
}

std::vector<Monitor> ToolWindows::monitors()
{
    std::vector<Monitor> all;
    MainLoop::run_and_wait([&] {
        GdkDisplay* display = gdk_display_get_default();
        for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i)
            all.push_back(describe(gdk_display_get_monitor(display, i)));
    });
    return all;
}

// Falls back to the first monitor when the display names no primary one, and is empty only when no
// monitor is found.
std::optional<Monitor> ToolWindows::primary_monitor()
{
    std::optional<Monitor> primary;
    MainLoop::run_and_wait([&] {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (monitor)
            primary = describe(monitor);
    });
    return primary;
}

std::optional<PointerState> ToolWindows::pointer()
{
    std::optional<PointerState> state;
    // Position and window under the pointer are read in one main-thread step, so no other
    // main-loop work can move or close a window between them. The label is filled in only when the
    // pointer could be read.
    MainLoop::run_and_wait([&] {
        state = read_pointer();
        if (state)
            state->window_under = m_windows.label_under_pointer();
    });
    return state;
}

// Bypasses the main loop, so a thread waiting here does not occupy it; interrupt_pointer_wait acts
// on the same object.
bool ToolWindows::wait_for_pointer_activity(std::chrono::milliseconds check_every)
{
    return m_pointer_activity.wait(check_every);
}

void ToolWindows::interrupt_pointer_wait()
{
    m_pointer_activity.interrupt();
}

} // namespace lumvexa::host
