/*
 * Lets callers handle windows purely by label, without holding a GTK pointer or a Window. The
 * return type tells how a missing window shows up: a Result carries an error, an optional is
 * empty, and a void method does nothing.
 */
#pragma once

// DesktopWindows over GTK on X11: window geometry, monitors, the pointer and the settings of pins
// and their controls windows, through the application's one window table.

#include "command_interface/desktop_windows.h"
#include "host/pointer_activity.h"

namespace lumvexa::host {

// A forward declaration is enough, because only a reference is used here.
class Windows;

class ToolWindows final : public DesktopWindows {
public:
    // Main thread.
    explicit ToolWindows(Windows& windows);

    // Unlike the other window methods, this one does not move itself to the main thread.
    Result<void> open_tool_window(ToolWindowSpec const&) override;
    void destroy_window(std::string_view label) override;

    std::optional<Rect> window_frame(std::string_view label) override;
    Result<void> move_window(std::string_view label, Point top_left) override;
    Result<void> resize_window(std::string_view label, double width, double height) override;
    void set_window_size_limits(std::string_view label, double min_width, double min_height, double max_width, double max_height) override;
    Result<void> set_window_aspect(std::string_view label, double width, double height, double min_width, double min_height) override;
    Result<void> set_window_opacity(std::string_view label, double opacity) override;
    void set_window_ignores_pointer(std::string_view label, bool ignore) override;
    void set_window_cursor(std::string_view label, CursorIcon) override;
    void set_window_focusable(std::string_view label, bool focusable) override;
    Result<void> begin_window_move_drag(std::string_view label) override;
    void end_window_move_drag(std::string_view label) override;
    Result<void> begin_window_resize_drag(std::string_view label, WindowEdge edge) override;

    std::vector<Monitor> monitors() override;
    std::optional<Monitor> primary_monitor() override;
    std::optional<PointerState> pointer() override;
    bool wait_for_pointer_activity(std::chrono::milliseconds check_every) override;
    void interrupt_pointer_wait() override;

private:
    // Borrowed, not owned: the table must outlive this object and any operation still queued on
    // the main loop.
    Windows& m_windows;
    // Built from the X display's name when this object is constructed.
    PointerActivity m_pointer_activity;
};

} // namespace lumvexa::host
