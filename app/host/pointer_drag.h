#pragma once

// Moving and resizing a window with the pointer while its primary button is held: a move is the
// window manager's where one runs; the window follows the pointer itself for a move where none runs,
// and for every resize, which keeps the window's shape (a window manager that keeps it does so only
// through a size hint, which also bends the window's own size). Main thread.

#include "command_interface/desktop_windows.h"

#include <functional>
#include <gdk/gdk.h>
#include <string>
#include <string_view>

namespace lumvexa::host {

class Windows;
struct Window;

// Why a move or resize by the pointer did not begin.
inline constexpr std::string_view BUTTON_NOT_HELD = "The pointer's button is not held.";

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

// Keeps where the primary button last went down or came up on the window's page (a button event of
// its view): where a move or resize by the pointer starts and ends.
void note_primary_button(Window&, GdkEventButton const&);

// Lets the pointer move the window while the primary button stays held: the window manager's move
// where one offers it, else the window follows the pointer itself. The point pressed stays under the
// pointer, also when the move begins after the pointer went on. False, and nothing moves, when the
// button is not held.
bool start_dragging(Windows&, Window&);

// Ends the window manager's move of the window, which goes on after a release it did not see.
void end_dragging(Window&);

// Resizes the window by `edge` with the pointer while the primary button stays held, keeping its
// aspect and size limits. False, and nothing changes, when the button is not held.
bool start_resizing(Windows&, Window&, WindowEdge edge);

} // namespace lumvexa::host
