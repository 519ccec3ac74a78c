#pragma once

// The application's windows by label: each a GtkWindow holding one web view of the shared web
// context, its page served from app://localhost/. Main thread only.

#include "command_interface/desktop_windows.h"
#include "host/window_spec.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

namespace lumvexa::host {

class Bridge;

// Notices a window's own page receives: {x, y} and {width, height} in logical pixels when the
// window moved or changed size, and {label} when the user asks to close it.
inline constexpr std::string_view WINDOW_MOVED_EVENT = "window:moved";
inline constexpr std::string_view WINDOW_RESIZED_EVENT = "window:resized";
inline constexpr std::string_view WINDOW_CLOSE_REQUESTED_EVENT = "window:close-requested";

struct Window {
    std::string label {};
    GtkWindow* window { nullptr }; // owned by GTK as a toplevel
    WebKitWebView* view { nullptr };
    // The page's address.
    std::string address {};
    // Events wait here while the page's document loads; its shim then holds them until the page
    // has set up its listeners.
    bool page_ready { false };
    std::vector<std::pair<std::string, std::string>> pending_events {};
    // Size limits in logical pixels, kept so that changing one keeps the other.
    std::optional<std::pair<int, int>> min_size {};
    std::optional<std::pair<int, int>> max_size {};
    // The content's width / height that the user's resizing by an edge keeps; none: the shape the
    // window has when the resize begins.
    std::optional<double> aspect {};
    // The geometry last reported to the page.
    GdkRectangle reported { 0, 0, 0, 0 };
    // When the web process last ended under the page (monotonic microseconds).
    std::optional<gint64> page_lost_at {};
    // The view the page last reported (JSON text, memory only), and whether the page was loaded
    // again after its web process ended and has not yet taken that view back.
    std::string kept_view {};
    bool view_to_hand_back { false };
    // Where the primary button went down on the page, in the root window's logical pixels, until it
    // comes up: a move or resize by the pointer keeps that point under the pointer.
    std::optional<Point> pressed_at {};
    // Where it last came up, until the next press: where a move or resize by the pointer ends.
    std::optional<Point> released_at {};
};

// Whether a window manager runs that offers `hint` (such as "_NET_WM_MOVERESIZE") on the window's
// screen; a bare X server offers none.
[[nodiscard]] bool window_manager_offers(GtkWindow* window, char const* hint);

// A monitor in physical pixels, with the scale factor that turns logical pixels into physical ones.
struct MonitorInfo {
    GdkRectangle geometry;
    GdkRectangle work_area;
    int scale_factor;
};

class Windows {
public:
    // Asked when the user (or the page) closes a window; false keeps it open.
    using CloseRule = std::function<bool(std::string const& label)>;

    Windows(WebKitWebContext* context, Bridge& bridge, bool controlled_by_automation);
    Windows(Windows const&) = delete;
    Windows& operator=(Windows const&) = delete;

    // Opens a window; a window with the same label is returned as it is.
    Window& open(WindowSpec const& spec);
    [[nodiscard]] Window* find(std::string_view label);
    [[nodiscard]] std::vector<std::string> labels() const;

    void set_close_rule(CloseRule rule) { m_close_rule = std::move(rule); }
    // Called once the last window is gone.
    void set_on_last_closed(std::function<void()> handler) { m_on_last_closed = std::move(handler); }
    // Called with true when lost pages start waiting for the user's word in the reload message,
    // with false when they are loaded again.
    void set_on_reload_wait(std::function<void(bool waiting)> handler) { m_on_reload_wait = std::move(handler); }
    // Called with the window's label when its page lost its web process.
    void set_on_page_lost(std::function<void(std::string const& label)> handler) { m_on_page_lost = std::move(handler); }

    // Asks to close `label` under the close rule.
    void request_close(std::string const& label);
    // Destroys `label` without asking the close rule.
    void destroy(std::string const& label);

    // Sends an event to one window; it waits while the page loads.
    void emit(Window& window, std::string const& event, std::string const& payload_json);

    static void show(Window&);
    // Maps a hidden window without taking the focus, beneath the window that has it.
    static void show_unfocused(Window&);
    static void hide(Window&);
    static void focus(Window&);
    static void request_attention(Window&);
    [[nodiscard]] static bool is_visible(Window const&);

    static void move(Window&, int x, int y);
    static void resize(Window&, int width, int height);
    static void set_decorated(Window&, bool decorated);
    static void set_always_on_top(Window&, bool on_top);
    static void set_on_all_workspaces(Window&, bool on_all);
    static void set_max_size(Window&, std::optional<std::pair<int, int>> size);
    static void set_min_size(Window&, std::optional<std::pair<int, int>> size);
    static void set_aspect(Window&, std::optional<double> aspect);
    // Covers the window's monitor: the window manager's full screen, or, where no window manager
    // offers one (a bare X server), an undecorated window moved and sized to the monitor.
    static void make_fullscreen(Window&);
    // The outer frame: position and size in logical pixels, the window manager's border included.
    [[nodiscard]] static GdkRectangle frame(Window const&);
    // The label of the window of this table uppermost at the pointer; empty when another program's
    // window, or none, is uppermost there; nothing where the display cannot tell.
    [[nodiscard]] std::optional<std::string> label_under_pointer() const;

    // The monitor showing the window (the primary monitor while it is not realised), or the
    // primary monitor for no window; nothing when the display reports none.
    [[nodiscard]] static std::optional<MonitorInfo> monitor_of(Window const*);

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer);
    static void on_destroy(GtkWidget*, gpointer);
    static void on_view_close(WebKitWebView*, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer);
    static gboolean on_button(GtkWidget*, GdkEventButton*, gpointer);
    static void apply_size_hints(Window&);
    // Gives the focus to the window that had it most recently, when it is still shown.
    void return_focus();

    struct Binding;

    // A web view for the window of `binding`, sharing the web process of `related` (none: a process
    // of its own).
    WebKitWebView* create_view(Binding* binding, WebKitWebView* related);
    // A page whose web process ended is loaded again and may take back the view it kept; when
    // pages end again soon after, they wait for the user's word in the reload message.
    void page_lost(Window&);
    void show_reload_message();
    void reload_lost_pages();
    // Puts a new view, sharing the web process of `related`, in place of the window's ended one.
    void replace_view(Window&, WebKitWebView* related);

    WebKitWebContext* m_context;
    Bridge& m_bridge;
    bool m_controlled_by_automation;
    std::map<std::string, Window, std::less<>> m_windows;
    // Labels in the order they last took the focus, the latest last.
    std::vector<std::string> m_focus_order;
    CloseRule m_close_rule;
    std::function<void()> m_on_last_closed;
    // Windows whose pages ended and wait to be loaded again, whether one ended again soon after its
    // last end, whether their answer is scheduled, and the reload message while it shows.
    std::set<std::string, std::less<>> m_lost_pages;
    bool m_lost_again { false };
    bool m_recovery_pending { false };
    GtkWidget* m_reload_message { nullptr };
    bool m_waiting_for_reload { false };
    std::function<void(bool waiting)> m_on_reload_wait;
    std::function<void(std::string const& label)> m_on_page_lost;
};

} // namespace lumvexa::host
