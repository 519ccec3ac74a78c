#include "host/windows.h"

#include "host/bridge.h"
#include "host/file_drop.h"
#include "host/gobject.h"

#include <cstring>

namespace lumvexa::host {

struct Windows::Binding {
    Windows* windows;
    std::string label;
};

Windows::Windows(WebKitWebContext* context, Bridge& bridge, bool controlled_by_automation)
    : m_context(context)
    , m_bridge(bridge)
    , m_controlled_by_automation(controlled_by_automation)
{
}

Window& Windows::open(WindowSpec const& spec)
{
    if (auto* existing = find(spec.label))
        return *existing;
    WebKitUserContentManager* content = m_bridge.create_content_manager(spec.label);
    // Later windows share the first window's web process: each process costs about 100 MB.
    WebKitWebView* related = m_windows.empty() ? nullptr : m_windows.begin()->second.view;
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "web-context", m_context,
        "user-content-manager", content,
        "is-controlled-by-automation", m_controlled_by_automation,
        related ? "related-view" : nullptr, related,
        nullptr));
    g_object_unref(content);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, m_controlled_by_automation);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, spec.width, spec.height);
    gtk_window_set_resizable(window, spec.resizable);
    gtk_window_set_decorated(window, spec.decorated);
    if (spec.x && spec.y)
        gtk_window_move(window, *spec.x, *spec.y);
    else
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(window, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
    if (spec.on_all_workspaces)
        gtk_window_stick(window);
    gtk_window_set_focus_on_map(window, spec.focus);
    gtk_window_set_accept_focus(window, spec.focusable);
    if (spec.transparent) {
        // The page paints every pixel; with a compositor the rest stays see-through.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window))))
            gtk_widget_set_visual(GTK_WIDGET(window), rgba);
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
        GdkRGBA const clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(view, &clear);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));

    auto* binding = new Binding { this, spec.label };
    g_object_set_data_full(G_OBJECT(window), "lumvexa-binding", binding, [](gpointer data) { delete static_cast<Binding*>(data); });
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), binding);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), binding);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), binding);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), binding);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    accept_file_drops(view, [this, label = spec.label](FileDrag const& drag) {
        if (auto* target = find(label))
            emit(*target, FILE_DRAG_EVENT, file_drag_payload(drag).dump());
    });

    Window& entry = m_windows[spec.label];
    entry = Window { spec.label, window, view, false, {}, {}, GdkWindowHints(0), std::nullopt };
    GdkGeometry limits {};
    limits.min_width = spec.min_width.value_or(1);
    limits.min_height = spec.min_height.value_or(1);
    limits.max_width = spec.max_width.value_or(G_MAXSHORT);
    limits.max_height = spec.max_height.value_or(G_MAXSHORT);
    auto const limit_hints = GdkWindowHints((spec.min_width || spec.min_height ? GDK_HINT_MIN_SIZE : 0) | (spec.max_width || spec.max_height ? GDK_HINT_MAX_SIZE : 0));
    if (limit_hints)
        set_geometry(entry, limits, limit_hints);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), binding);
    webkit_web_view_load_uri(view, ("app://localhost/" + spec.url).c_str());
    if (spec.visible)
        show(entry);
    return entry;
}

Window* Windows::find(std::string_view label)
{
    auto const it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : &it->second;
}

std::vector<std::string> Windows::labels() const
{
    std::vector<std::string> all;
    for (auto const& [label, window] : m_windows)
        all.push_back(label);
    return all;
}

void Windows::request_close(std::string const& label)
{
    auto* window = find(label);
    if (!window)
        return;
    if (m_close_rule && !m_close_rule(label))
        return;
    gtk_widget_destroy(GTK_WIDGET(window->window));
}

void Windows::emit(Window& window, std::string const& event, std::string const& payload_json)
{
    if (!window.page_ready) {
        window.pending_events.emplace_back(event, payload_json);
        return;
    }
    Bridge::deliver_event(window.view, event, payload_json);
}

void Windows::set_geometry(Window& window, GdkGeometry const& geometry, GdkWindowHints hints)
{
    if (hints & GDK_HINT_MIN_SIZE) {
        window.geometry.min_width = geometry.min_width;
        window.geometry.min_height = geometry.min_height;
    }
    if (hints & GDK_HINT_MAX_SIZE) {
        window.geometry.max_width = geometry.max_width;
        window.geometry.max_height = geometry.max_height;
    }
    if (hints & GDK_HINT_ASPECT) {
        window.geometry.min_aspect = geometry.min_aspect;
        window.geometry.max_aspect = geometry.max_aspect;
    }
    window.hints = GdkWindowHints(window.hints | hints);
    gtk_window_set_geometry_hints(window.window, nullptr, &window.geometry, window.hints);
}

void Windows::show(Window& window)
{
    gtk_window_deiconify(window.window);
    gtk_widget_show(GTK_WIDGET(window.window));
}

void Windows::hide(Window& window)
{
    gtk_widget_hide(GTK_WIDGET(window.window));
}

void Windows::focus(Window& window)
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window.window));
    bool const minimised = native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED);
    if (!is_visible(window) || minimised)
        return;
    gtk_window_present_with_time(window.window, GDK_CURRENT_TIME);
}

void Windows::request_attention(Window& window)
{
    if (!gtk_window_is_active(window.window))
        gtk_window_set_urgency_hint(window.window, TRUE);
}

bool Windows::is_visible(Window const& window)
{
    return gtk_widget_get_visible(GTK_WIDGET(window.window));
}

gboolean Windows::on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    binding.windows->request_close(binding.label);
    return TRUE; // request_close destroys the window when the rule lets it close
}

void Windows::on_destroy(GtkWidget*, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    Windows& windows = *binding.windows;
    windows.m_windows.erase(binding.label);
    if (windows.m_windows.empty() && windows.m_on_last_closed)
        windows.m_on_last_closed();
}

void Windows::on_view_close(WebKitWebView*, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    binding.windows->request_close(binding.label);
}

void Windows::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    Window* window = binding.windows->find(binding.label);
    if (!window)
        return;
    if (event == WEBKIT_LOAD_STARTED) {
        window->page_ready = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        window->page_ready = true;
        for (auto const& [name, payload] : std::exchange(window->pending_events, {}))
            Bridge::deliver_event(window->view, name, payload);
    }
}

gboolean Windows::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    // The pages never leave the application's own scheme.
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !g_str_has_prefix(uri, "app://localhost/")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean Windows::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    if (auto* window = binding.windows->find(binding.label); window && event->type == GDK_BUTTON_PRESS)
        window->last_press = Window::Press { int(event->button), int(event->x_root), int(event->y_root), event->time };
    return FALSE; // the page still gets the press
}

gboolean Windows::on_focus_in(GtkWidget* widget, GdkEvent*, gpointer)
{
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
    return FALSE;
}

} // namespace lumvexa::host
