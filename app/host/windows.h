#pragma once

// The application's windows by label: each a GtkWindow holding one web view of the shared web
// context, its page served from app://localhost/. Main thread only.

#include "host/window_spec.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

namespace lumvexa::host {

class Bridge;

struct Window {
    std::string label;
    GtkWindow* window { nullptr }; // owned by GTK as a toplevel
    WebKitWebView* view { nullptr };
    // Events wait here while the page loads.
    bool page_ready { false };
    std::vector<std::pair<std::string, std::string>> pending_events;
    // The size hints last given, changed piece by piece.
    GdkGeometry geometry {};
    GdkWindowHints hints { GdkWindowHints(0) };
    // The last button press on the page, which a window move drag starts from.
    struct Press {
        int button { 0 };
        int root_x { 0 };
        int root_y { 0 };
        guint32 time { 0 };
    };
    std::optional<Press> last_press;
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

    // Asks to close `label` under the close rule.
    void request_close(std::string const& label);

    // Sends an event to one window; it waits while the page loads.
    void emit(Window& window, std::string const& event, std::string const& payload_json);

    // Replaces the size hints of `hints` by those of `geometry`, keeping the others.
    static void set_geometry(Window&, GdkGeometry const& geometry, GdkWindowHints hints);

    static void show(Window&);
    static void hide(Window&);
    static void focus(Window&);
    static void request_attention(Window&);
    [[nodiscard]] static bool is_visible(Window const&);

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer);
    static void on_destroy(GtkWidget*, gpointer);
    static void on_view_close(WebKitWebView*, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer);

    struct Binding;

    WebKitWebContext* m_context;
    Bridge& m_bridge;
    bool m_controlled_by_automation;
    std::map<std::string, Window, std::less<>> m_windows;
    CloseRule m_close_rule;
    std::function<void()> m_on_last_closed;
};

} // namespace lumvexa::host
