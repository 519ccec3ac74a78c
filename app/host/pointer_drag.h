#pragma once

// Moving and resizing a window with the pointer while its primary button is held, for what no window
// manager does for us: a move where none runs, and every resize that keeps the window's shape (a
// window manager that keeps it does so only through a size hint, which also bends the window's own
// size). Main thread.

#include "command_interface/desktop_windows.h"

#include <functional>
#include <string>

namespace lumvexa::host {

class Windows;
struct Window;

// Where a resize by `edge` begins: the outer frame's top-left corner, the content size, the shape it
// keeps (width / height) and the content size limits.
struct EdgeResizeStart {
    WindowEdge edge { WindowEdge::BottomRight };
    Point frame_origin;
    double width { 1 };
    double height { 1 };
    double aspect { 1 };
    double min_width { 1 };
    double min_height { 1 };
    double max_width { 1e9 };
    double max_height { 1e9 };
};

struct EdgeResizeStep {
    Point frame_origin;
    int width { 1 };
    int height { 1 };
    bool operator==(EdgeResizeStep const&) const = default;
};

// The window after the pointer travelled `travel` since the resize began: a side sets the size
// along its axis, a corner the larger of the two; the other side follows the shape, both stay within
// the limits, and the opposite side or corner stays where it was.
[[nodiscard]] EdgeResizeStep resize_by_edge(EdgeResizeStart const&, Point travel);

// The pointer's position and primary button, in the desktop's logical points; nothing where the
// display has no pointer.
[[nodiscard]] std::optional<PointerState> read_pointer();

// Calls `step` with the window and the pointer's travel since `from` (where the button went down;
// nothing: where the pointer is now), at once and then once per frame in which the pointer moved,
// until the primary button is up or the window is gone. False, and nothing follows, when the button
// is not held now.
bool follow_pointer(Windows&, std::string const& label, std::optional<Point> from, std::function<void(Window&, Point travel)> step);

} // namespace lumvexa::host
