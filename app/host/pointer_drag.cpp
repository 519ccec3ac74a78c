#include "host/pointer_drag.h"

#include "host/windows.h"

#include <algorithm>
#include <cmath>
#include <gtk/gtk.h>
#include <memory>

namespace lumvexa::host {

namespace {

// About one frame of the display.
constexpr guint FOLLOW_INTERVAL_MS = 16;
// Looks at a pointer whose button is up while the release is on its way to the window: half a second.
constexpr int LOOKS_FOR_THE_RELEASE = 30;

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

struct Following {
    Windows* windows;
    std::string label;
    Point start;
    std::optional<Point> last;
    std::function<void(Window&, Point)> step;
    int looks_for_the_release { LOOKS_FOR_THE_RELEASE };

    void step_to(Window& window, Point pointer)
    {
        if (pointer == last)
            return;
        last = pointer;
        step(window, { pointer.x - start.x, pointer.y - start.y });
    }
};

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
    if (window->released_at && following.last)
        following.step_to(*window, *window->released_at);
    return G_SOURCE_REMOVE;
}

} // namespace

EdgeResizeStep resize_by_edge(EdgeResizeStart const& start, Point travel)
{
    double const aspect = start.aspect > 0 && std::isfinite(start.aspect) ? start.aspect : start.width / std::max(start.height, 1.0);
    double const dx = moves_left(start.edge) ? -travel.x : moves_right(start.edge) ? travel.x
                                                                                   : 0;
    double const dy = moves_top(start.edge) ? -travel.y : moves_bottom(start.edge) ? travel.y
                                                                                   : 0;
    bool const horizontal = moves_left(start.edge) || moves_right(start.edge);
    bool const vertical = moves_top(start.edge) || moves_bottom(start.edge);
    double const by_width = start.width + dx;
    double const by_height = (start.height + dy) * aspect;
    double width = horizontal && vertical ? std::max(by_width, by_height) : horizontal ? by_width
                                                                                       : by_height;
    double const smallest = std::max({ start.min_width, start.min_height * aspect, 1.0 });
    double const largest = std::min(start.max_width, start.max_height * aspect);
    width = std::clamp(width, smallest, std::max(smallest, largest));
    int const new_width = std::max(1, int(std::lround(width)));
    int const new_height = std::max(1, int(std::lround(width / aspect)));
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
    g_timeout_add_full(G_PRIORITY_DEFAULT, FOLLOW_INTERVAL_MS, follow_once, following.release(), [](gpointer data) { delete static_cast<Following*>(data); });
    return true;
}

} // namespace lumvexa::host
