/*
 * Turns a held primary button into window moves and resizes. note_primary_button records where the
 * button went down and up, and start_dragging and start_resizing count travel from that press. A
 * move is handed to the window manager if it offers one. Otherwise, and for resizes,
 * follow_pointer polls the pointer from a GLib timer and passes the total travel to a step
 * callback. Each step works from the geometry captured at the start, so rounding does not add up
 * from step to step. end_dragging cancels a window manager's move and then gives the page the
 * release it missed.
 */
#include "host/pointer_drag.h"

#include "host/windows.h"

#include <algorithm>
#include <cmath>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <memory>
#include <tuple>

namespace lumvexa::host {

namespace {

// About one frame of the display.
constexpr guint FOLLOW_INTERVAL_MS = 16;
// Looks at a pointer whose button is up while the release is on its way to the window: half a second.
constexpr int LOOKS_FOR_THE_RELEASE = 30;

// A side satisfies one of these four tests and a corner two: TopLeft moves both the left and the
// top edge.
bool moves_left(WindowEdge edge)
{
    return edge == WindowEdge::Left || edge == WindowEdge::TopLeft || edge == WindowEdge::BottomLeft;
}

bool moves_right(WindowEdge edge)
{
    return edge == WindowEdge::Right || edge == WindowEdge::TopRight || edge == WindowEdge::BottomRight;
}

bool moves_top(WindowEdge edge)
{
    return edge == WindowEdge::Top || edge == WindowEdge::TopLeft || edge == WindowEdge::TopRight;
}

bool moves_bottom(WindowEdge edge)
{
    return edge == WindowEdge::Bottom || edge == WindowEdge::BottomLeft || edge == WindowEdge::BottomRight;
}

// State of one follow, owned by its timer. The window is kept by label and looked up again on each
// look, because it may close while the button is held.
struct Following {
    Windows* windows;
    std::string label;
    Point start;
    // Empty until the first step. An empty value equals no point, so the first step runs even with
    // zero travel.
    std::optional<Point> last;
    std::function<void(Window&, Point)> step;
    // Falls only on looks that find the button up and no release noted; it is not refilled during
    // the follow.
    int looks_for_the_release { LOOKS_FOR_THE_RELEASE };

    void step_to(Window& window, Point pointer)
    {
        if (pointer == last)
            return;
        last = pointer;
        step(window, { pointer.x - start.x, pointer.y - start.y });
    }
};

// Timer callback, also called once directly by follow_pointer. Returning G_SOURCE_REMOVE makes
// GLib destroy the source, which deletes the Following.
gboolean follow_once(gpointer data)
{
    auto& following = *static_cast<Following*>(data);
    auto* window = following.windows->find(following.label);
    auto const pointer = read_pointer();
    if (!window || !pointer)
        return G_SOURCE_REMOVE;
    if (pointer->left_button_down) {
        following.step_to(*window, pointer->position);
        return G_SOURCE_CONTINUE;
    }
    // The drag ends where the button came up, which a move since the last look may have changed; the
    // pointer may have gone on since. A release before the first look ends it where it began.
    if (!window->released_at && following.looks_for_the_release-- > 0)
        return G_SOURCE_CONTINUE;
    // Without a noted release the window stays at the last position followed.
    if (window->released_at && following.last)
        following.step_to(*window, *window->released_at);
    return G_SOURCE_REMOVE;
}

// Whether a window manager runs that moves windows for their programs.
bool window_manager_moves(GtkWindow* window)
{
    return window_manager_offers(window, "_NET_WM_MOVERESIZE");
}

} // namespace

EdgeResizeStep resize_by_edge(EdgeResizeStart const& start, Point travel)
{
    // An aspect that is zero, negative, infinite or NaN gives way to the starting size's own
    // ratio; the height is raised to at least 1 for that division.
    double const aspect = start.aspect > 0 && std::isfinite(start.aspect) ? start.aspect : start.width / std::max(start.height, 1.0);
    // Growth, positive outwards: a left edge pulled by -100 widens the window by 100. Travel
    // across a side's axis counts as 0.
    double const dx = moves_left(start.edge) ? -travel.x : moves_right(start.edge) ? travel.x
                                                                                   : 0;
    double const dy = moves_top(start.edge) ? -travel.y : moves_bottom(start.edge) ? travel.y
                                                                                   : 0;
    bool const horizontal = moves_left(start.edge) || moves_right(start.edge);
    bool const vertical = moves_top(start.edge) || moves_bottom(start.edge);
    double const by_width = start.width + dx;
    // The wanted height expressed as a width, so that both axes can be compared and limited as one
    // number.
    double const by_height = (start.height + dy) * aspect;
    // TopLeft from 400 × 300 with travel (-10, -60): the width asks for 410, the height for 360 ×
    // 4/3 = 480, so the result is 480 × 360.
    double width = horizontal && vertical ? std::max(by_width, by_height) : horizontal ? by_width
                                                                                       : by_height;
    // Height limits count as widths too. With a 4/3 shape, a maximum of 1000 × 800 allows
    // min(1000, 1066.7) = 1000.
    double const smallest = std::max({ start.min_width, start.min_height * aspect, 1.0 });
    double const largest = std::min(start.max_width, start.max_height * aspect);
    // Where the limits contradict each other the smallest width wins; std::clamp needs its lower
    // bound not to exceed the upper one.
    width = std::clamp(width, smallest, std::max(smallest, largest));
    int const new_width = std::max(1, int(std::lround(width)));
    // Derived from the unrounded width, so the height is rounded once; a very flat shape still
    // gets a height of 1.
    int const new_height = std::max(1, int(std::lround(width / aspect)));
    // The origin shifts by the rounded size's change, which keeps the opposite edge in place: for
    // that TopLeft case x = 100 + 400 - 480 = 20 and y = 100 + 300 - 360 = 40.
    return {
        { start.frame_origin.x + (moves_left(start.edge) ? start.width - new_width : 0),
            start.frame_origin.y + (moves_top(start.edge) ? start.height - new_height : 0) },
        new_width,
        new_height,
    };
}

std::optional<PointerState> read_pointer()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* device = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!device)
        return std::nullopt;
    double x = 0, y = 0;
    GdkModifierType buttons {};
    // Asked of the root window, so the position is in the same root coordinates as the x_root and
    // y_root of button events.
    gdk_window_get_device_position_double(gdk_get_default_root_window(), device, &x, &y, &buttons);
    return PointerState { { x, y }, (buttons & GDK_BUTTON1_MASK) != 0 };
}

bool follow_pointer(Windows& windows, std::string const& label, std::optional<Point> from, std::function<void(Window&, Point travel)> step)
{
    auto const pointer = read_pointer();
    if (!pointer || !pointer->left_button_down)
        return false;
    auto following = std::make_unique<Following>(Following { &windows, label, from.value_or(pointer->position), std::nullopt, std::move(step) });
    // The pointer's travel since the press counts from the start.
    follow_once(following.get());
    // The timer takes ownership here, and its destroy callback frees the Following whichever way
    // the follow ends. The direct look's result is ignored: if it found the window gone, the first
    // tick finds that again and stops.
    g_timeout_add_full(G_PRIORITY_DEFAULT, FOLLOW_INTERVAL_MS, follow_once, following.release(), [](gpointer data) { delete static_cast<Following*>(data); });
    return true;
}

void note_primary_button(Window& window, GdkEventButton const& event)
{
    if (event.button != GDK_BUTTON_PRIMARY)
        return;
    Point const at { event.x_root, event.y_root };
    // GDK reports double and triple clicks as further event types, which match neither branch and
    // leave both points alone.
    if (event.type == GDK_BUTTON_PRESS) {
        window.pressed_at = at;
        // A release left from an earlier click would otherwise end the next follow at that old
        // point.
        window.released_at.reset();
    } else if (event.type == GDK_BUTTON_RELEASE) {
        // A start without a noted press counts travel from where the pointer is at that moment.
        window.pressed_at.reset();
        window.released_at = at;
    }
}

bool start_dragging(Windows& windows, Window& window)
{
    auto const pointer = read_pointer();
    if (!pointer || !pointer->left_button_down)
        return false;
    GdkRectangle const start = Windows::frame(window);
    if (window_manager_moves(window.window)) {
        // The window manager moves the window only on the pointer's next motion, counted from where
        // its move begins: the window first takes the travel since the press itself, and the move
        // begins where the pointer is now.
        Point const from = window.pressed_at.value_or(pointer->position);
        // Pressed at (200, 150) with the pointer now at (212, 147), the window first moves by (12,
        // -3).
        int const travel_x = int(std::lround(pointer->position.x - from.x));
        int const travel_y = int(std::lround(pointer->position.y - from.y));
        if (travel_x != 0 || travel_y != 0)
            Windows::move(window, start.x + travel_x, start.y + travel_y);
        gtk_window_begin_move_drag(window.window, GDK_BUTTON_PRIMARY, int(std::lround(pointer->position.x)), int(std::lround(pointer->position.y)),
            GDK_CURRENT_TIME);
        return true;
    }
    // The starting frame is captured by value because the callback runs from the timer, long after
    // this call returned.
    return follow_pointer(windows, window.label, window.pressed_at, [start](Window& moved, Point travel) {
        Windows::move(moved, start.x + int(std::lround(travel.x)), start.y + int(std::lround(travel.y)));
    });
}

void end_dragging(Window& window)
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window.window));
    // A widget has no native window until it is realized.
    if (!native || !window_manager_moves(window.window))
        return;
    // How a program ends a move from outside the window manager: _NET_WM_MOVERESIZE_CANCEL.
    constexpr long CANCEL = 11;
    constexpr long FROM_APPLICATION = 1;
    GdkDisplay* display = gdk_window_get_display(native);
    XClientMessageEvent message {};
    message.type = ClientMessage;
    message.window = GDK_WINDOW_XID(native);
    message.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_MOVERESIZE");
    // Format 32 makes receivers read the data as five longs. The entries not set below stay zero.
    message.format = 32;
    message.data.l[2] = CANCEL;
    message.data.l[4] = FROM_APPLICATION;
    // Sent to the root window with these two masks, as requests to the window manager are: it
    // listens there, not on the program's window.
    XSendEvent(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_screen_get_root_window(gtk_window_get_screen(window.window))), False,
        SubstructureRedirectMask | SubstructureNotifyMask, reinterpret_cast<XEvent*>(&message));
    // Xlib buffers requests; the cancel has to leave now, not with some later request.
    XFlush(GDK_DISPLAY_XDISPLAY(display));

    // The window manager held the pointer until the release, so the page never saw it, and would take
    // its next press for a second button of the press before: it is told of the release now.
    GdkWindow* view = gtk_widget_get_window(GTK_WIDGET(window.view));
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!view || !device)
        return;
    GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
    release->button.window = GDK_WINDOW(g_object_ref(view));
    release->button.send_event = TRUE;
    release->button.time = GDK_CURRENT_TIME;
    release->button.button = GDK_BUTTON_PRIMARY;
    // An event's state describes the buttons just before it, so a release still shows its button
    // as down.
    release->button.state = GDK_BUTTON1_MASK;
    // The event carries the pointer twice: relative to the view here, and in root coordinates
    // next.
    gdk_window_get_device_position_double(view, device, &release->button.x, &release->button.y, nullptr);
    gdk_window_get_device_position_double(gdk_get_default_root_window(), device, &release->button.x_root, &release->button.y_root, nullptr);
    gdk_event_set_device(release, device);
    // Delivered synchronously, so the event can be freed right after.
    gtk_widget_event(GTK_WIDGET(window.view), release);
    gdk_event_free(release);
}

bool start_resizing(Windows& windows, Window& window, WindowEdge edge)
{
    GdkRectangle const outer = Windows::frame(window);
    int width = 0, height = 0;
    // The content size, without the window manager's decorations, while the frame above gives the
    // outer corner; resize_by_edge needs one of each.
    gtk_window_get_size(window.window, &width, &height);
    EdgeResizeStart start { .edge = edge, .frame_origin = { double(outer.x), double(outer.y) }, .width = double(width), .height = double(height), .aspect = window.aspect.value_or(double(width) / std::max(height, 1)) };
    // A window without limits keeps the defaults of EdgeResizeStart, 1 and 1e9.
    if (window.min_size)
        std::tie(start.min_width, start.min_height) = *window.min_size;
    if (window.max_size)
        std::tie(start.max_width, start.max_height) = *window.max_size;
    // No button check is needed before this: follow_pointer makes it, and until then the window
    // was only read.
    return follow_pointer(windows, window.label, window.pressed_at, [start](Window& resized, Point travel) {
        auto const step = resize_by_edge(start, travel);
        // The origin is a whole number here, as it comes from integer frame and size values, so
        // the cast drops nothing.
        Windows::move(resized, int(step.frame_origin.x), int(step.frame_origin.y));
        Windows::resize(resized, step.width, step.height);
    });
}

} // namespace lumvexa::host
