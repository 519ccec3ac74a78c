#pragma once

// Windows as the desktop draws them, beyond showing and hiding: geometry, monitors, the pointer and
// the native settings of small tool windows (pins). The host implements it over GTK on X11; tests
// use fakes. All coordinates are logical points in the desktop's space (origin at the top-left of
// the screen, y downwards). Any thread unless said otherwise: queries from another thread wait for
// the main loop's answer, operations are queued to it in the order sent; a missing window makes an
// operation do nothing and a query answer nothing.

#include "core/enum_text.h"
#include "core/result.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct Point {
    double x { 0 };
    double y { 0 };
    bool operator==(Point const&) const = default;
};

struct Rect {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
    bool operator==(Rect const&) const = default;
};

struct Monitor {
    Rect frame;
    Rect work_area;     // the frame without panels and docks; the frame where none is published
    double scale { 1 }; // device pixels per point
};

struct PointerState {
    Point position;
    bool left_button_down { false };
    // The label of the application's window uppermost at the pointer; empty when another program's
    // window, or none, is uppermost there; nothing where the desktop cannot tell.
    std::optional<std::string> window_under {};
};

// A side or a corner of a window, by which the user resizes it.
enum class WindowEdge {
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};
template<>
struct EnumTexts<WindowEdge> {
    static constexpr std::array<std::string_view, 8> texts { "top", "bottom", "left", "right", "top-left", "top-right", "bottom-left", "bottom-right" };
};

// The cursors a tool window shows over its page.
enum class CursorIcon {
    Default,
    Crosshair,
    Move,
    Grab,
    Grabbing,
    ResizeVertical,   // by the top or bottom edge
    ResizeHorizontal, // by the left or right edge
    ResizeFalling,    // by the top-left or bottom-right corner
    ResizeRising,     // by the top-right or bottom-left corner
};

// How a tool window is made. Sizes are logical points.
struct ToolWindowSpec {
    std::string label;
    std::string url; // a page of the application, relative to its root
    std::string title;
    double width { 0 };
    double height { 0 };
    std::optional<Point> position; // top-left of the outer frame; the desktop's choice without it
    double min_width { 1 };
    double min_height { 1 };
    std::optional<double> max_width;
    std::optional<double> max_height;
    bool resizable { true };
    bool visible { true };
    bool keep_above { true };
    bool focused { false };
    bool focusable { true };
    bool transparent { false }; // no background and no shadow: the page paints every pixel
    // The window this one belongs to, which never rises over it.
    std::optional<std::string> owner {};
};

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // Opens an undecorated window on every workspace, left out of the task bar and pager, whose page
    // shares the main window's web process. Fails with the desktop's text. Main thread only.
    [[nodiscard]] virtual Result<void> open_tool_window(ToolWindowSpec const&) = 0;
    // Closes the window at once, without asking its page.
    virtual void destroy_window(std::string_view label) = 0;

    [[nodiscard]] virtual std::optional<Rect> window_frame(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> move_window(std::string_view label, Point top_left) = 0;
    [[nodiscard]] virtual Result<void> resize_window(std::string_view label, double width, double height) = 0;
    virtual void set_window_size_limits(std::string_view label, double min_width, double min_height, double max_width, double max_height) = 0;
    // The shape (width : height) that the user's resizing by an edge keeps, and the smallest content
    // size; the window's own size is left as it is.
    [[nodiscard]] virtual Result<void> set_window_aspect(std::string_view label, double width, double height, double min_width, double min_height) = 0;
    [[nodiscard]] virtual Result<void> set_window_opacity(std::string_view label, double opacity) = 0;
    // True lets clicks fall through the window to what lies below.
    virtual void set_window_ignores_pointer(std::string_view label, bool ignore) = 0;
    virtual void set_window_cursor(std::string_view label, CursorIcon) = 0;
    virtual void set_window_focusable(std::string_view label, bool focusable) = 0;
    // Lets the desktop move the window with the pointer until the primary button is released.
    // Fails, and moves nothing, when that button is not held.
    [[nodiscard]] virtual Result<void> begin_window_move_drag(std::string_view label) = 0;
    // Ends a move that the desktop may still follow although the button was released before it began.
    virtual void end_window_move_drag(std::string_view label) = 0;
    // Resizes the window by `edge` with the pointer, keeping its shape, until the primary button is
    // released. Fails, and resizes nothing, when that button is not held.
    [[nodiscard]] virtual Result<void> begin_window_resize_drag(std::string_view label, WindowEdge edge) = 0;

    // The monitors in the desktop's order, and the primary one (the first when none is marked).
    [[nodiscard]] virtual std::vector<Monitor> monitors() = 0;
    [[nodiscard]] virtual std::optional<Monitor> primary_monitor() = 0;
    [[nodiscard]] virtual std::optional<PointerState> pointer() = 0;
    // Blocks the calling thread, never the main thread, until the pointer has moved or a mouse
    // button has changed anywhere on the desktop since the last wait, or `interrupt_pointer_wait`
    // is called. Devices report at once; a pointer that a program moves is found by looking every
    // `check_every`. Answers false at once where the desktop does not report such activity.
    virtual bool wait_for_pointer_activity(std::chrono::milliseconds check_every) = 0;
    virtual void interrupt_pointer_wait() = 0;
};

} // namespace lumvexa
