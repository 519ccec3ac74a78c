/*
 * Creates and keeps the GTK windows, each holding one WebKit page, and passes events between GTK,
 * X and the pages. open adds an entry to m_windows and the GTK destroy signal removes it, so both
 * close paths end in on_destroy. Signal handlers receive a Binding and look the window up by
 * label, since the entry may be gone by then. Events wait in the entry until its page has loaded.
 * When a web process ends, the lost windows are gathered and one idle callback reloads them
 * together or asks the user first. Some operations talk to X directly where no window manager
 * helps.
 */
#include "host/windows.h"

#include "host/bridge.h"
#include "host/file_drop.h"
#include "host/gobject.h"
#include "host/pointer_drag.h"

#include "command_interface/window_control.h"
#include "core/json.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gdk/gdkx.h>
#include <span>

namespace lumvexa::host {

namespace {

// A page whose web process ends again within this time of the last end is not loaded again by
// itself: it would likely end once more.
constexpr gint64 RELOAD_BY_ITSELF_AFTER_US = 30 * G_USEC_PER_SEC;

// Names the Binding stored on the GtkWindow, so that replace_view can fetch it again for a new
// view.
constexpr char const* BINDING_KEY = "lumvexa-binding";

// With WebKit's compositing renderer, a part of a page that another window uncovers may keep that
// window's pixels until the page paints again: each expose from the X server repaints the whole view.
GdkFilterReturn repaint_on_expose(GdkXEvent* native_event, GdkEvent*, gpointer view)
{
    auto const* event = static_cast<XEvent const*>(native_event);
    // `count` tells how many Expose events still follow in the series. Waiting for 0 repaints once
    // per series instead of once per uncovered rectangle.
    if (event->type == Expose && event->xexpose.count == 0)
        gtk_widget_queue_draw(GTK_WIDGET(view));
    return GDK_FILTER_CONTINUE;
}

// A widget has its native window only between realize and unrealize, so the filter is added on the
// one signal and removed on the other.
void watch_exposes(GtkWidget* window, gpointer view)
{
    gdk_window_add_filter(gtk_widget_get_window(window), repaint_on_expose, view);
}

void unwatch_exposes(GtkWidget* window, gpointer view)
{
    gdk_window_remove_filter(gtk_widget_get_window(window), repaint_on_expose, view);
}

} // namespace

// One per window, shared by the signal handlers of the window and its view. It holds the label by
// value, so it stays usable after on_destroy has erased the map entry.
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

// Returns a view with a floating reference; the container it is added to takes ownership. With
// `related`, the new view joins that view's web process.
WebKitWebView* Windows::create_view(Binding* binding, WebKitWebView* related)
{
    WebKitUserContentManager* content = m_bridge.create_content_manager(binding->label);
    // A related view takes its web context from the view it shares a process with.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "user-content-manager", content,
        "is-controlled-by-automation", m_controlled_by_automation,
        related ? "related-view" : "web-context", related ? static_cast<gpointer>(related) : static_cast<gpointer>(m_context),
        nullptr));
    // The view holds its own reference to the content manager, so the one from creation is
    // dropped.
    g_object_unref(content);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, m_controlled_by_automation);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    g_signal_connect(view, "close", G_CALLBACK(on_view_close), binding);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), binding);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), binding);
    // The navigation policy is the same for every window, so this handler gets no Binding.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), binding);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), binding);
    // Captures a copy of the label and looks the window up at each drag event, instead of keeping
    // a pointer to an entry that may be erased.
    accept_file_drops(view, [this, label = binding->label](FileDrag const& drag) {
        if (auto* target = find(label))
            emit(*target, FILE_DRAG_EVENT, file_drag_payload(drag).dump());
    });
    return view;
}

Window& Windows::open(WindowSpec const& spec)
{
    // A taken label returns the window as it is: none of the new spec is applied.
    if (auto* existing = find(spec.label))
        return *existing;
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    auto* binding = new Binding { this, spec.label };
    // GObject deletes the Binding together with the window, after the destroy handlers that still
    // read it have run.
    g_object_set_data_full(G_OBJECT(window), BINDING_KEY, binding, [](gpointer data) { delete static_cast<Binding*>(data); });
    // Later windows share the first window's web process: each process costs about 100 MB.
    WebKitWebView* view = create_view(binding, m_windows.empty() ? nullptr : m_windows.begin()->second.view);

    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, spec.width, spec.height);
    gtk_window_set_resizable(window, spec.resizable);
    gtk_window_set_decorated(window, spec.decorated);
    // A position counts only when both coordinates are given; x alone still centres the window.
    if (spec.x && spec.y)
        gtk_window_move(window, *spec.x, *spec.y);
    else
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_focus_on_map(window, spec.focus);
    gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
    gtk_window_set_keep_above(window, spec.always_on_top);
    if (spec.on_all_workspaces)
        gtk_window_stick(window);
    gtk_window_set_accept_focus(window, spec.focusable);
    // An owner label that matches no window is passed over, and the new window simply belongs to
    // none.
    if (Window const* owner = spec.owner ? find(*spec.owner) : nullptr)
        gtk_window_set_transient_for(window, owner->window);
    if (spec.transparent) {
        // The page paints every pixel; with a compositor the rest stays see-through.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window))))
            gtk_widget_set_visual(GTK_WIDGET(window), rgba);
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
        GdkRGBA const clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(view, &clear);
    }
    // The window takes the floating reference here and becomes the view's owner. Showing the view
    // does not show the window, which stays hidden until show is called.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), binding);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), binding);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), binding);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), binding);
    g_signal_connect_after(window, "realize", G_CALLBACK(watch_exposes), view);
    g_signal_connect(window, "unrealize", G_CALLBACK(unwatch_exposes), view);

    Window& entry = m_windows[spec.label];
    // The entry is stored before loading begins, so on_load_changed can find it. The address is
    // kept for replace_view to load again.
    entry = Window { .label = spec.label, .window = window, .view = view, .address = "app://localhost/" + spec.url };
    // The side left out gets the weakest limit: a minimum width of 300 alone becomes 300 x 1, and
    // a maximum width of 900 alone becomes 900 x 32767.
    if (spec.min_width || spec.min_height)
        entry.min_size = std::pair { spec.min_width.value_or(1), spec.min_height.value_or(1) };
    if (spec.max_width || spec.max_height)
        entry.max_size = std::pair { spec.max_width.value_or(G_MAXSHORT), spec.max_height.value_or(G_MAXSHORT) };
    apply_size_hints(entry);
    webkit_web_view_load_uri(view, entry.address.c_str());
    if (spec.visible)
        show(entry);
    return entry;
}

// The pointer leads into the map entry and is invalid once that window is destroyed; look it up
// again after anything that may close it.
Window* Windows::find(std::string_view label)
{
    auto const it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : &it->second;
}

// Returns copies, so a caller may destroy windows while going through the result.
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
    // Without a rule the window closes; a rule that returns false keeps it open.
    if (m_close_rule && !m_close_rule(label))
        return;
    // GTK emits "destroy" during this call, so on_destroy erases the entry before it returns and
    // `window` must not be used afterwards.
    gtk_widget_destroy(GTK_WIDGET(window->window));
}

// Skips the close rule, unlike request_close.
void Windows::destroy(std::string const& label)
{
    if (auto* window = find(label))
        gtk_widget_destroy(GTK_WIDGET(window->window));
}

void Windows::emit(Window& window, std::string const& event, std::string const& payload_json)
{
    // Events sent while the page is loading are queued in order, and on_load_changed delivers them
    // once the load has finished.
    if (!window.page_ready) {
        window.pending_events.emplace_back(event, payload_json);
        return;
    }
    Bridge::deliver_event(window.view, event, payload_json);
}

void Windows::show(Window& window)
{
    // Showing alone would leave a minimised window minimised, so it is restored first.
    gtk_window_deiconify(window.window);
    gtk_widget_show(GTK_WIDGET(window.window));
}

namespace {

// The top-level X window the user works in: the window manager's active window, else the child of
// the root that holds the keyboard focus; None when nothing has it.
::Window working_toplevel(Display* display)
{
    ::Window const root = DefaultRootWindow(display);
    // True asks only for an existing atom. None means that no client has ever named it on this
    // server, and the search goes on with the keyboard focus.
    Atom const active_atom = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (active_atom != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        ::Window active = None;
        // Asks for a single 32-bit item. Xlib hands format 32 data back as an array of longs,
        // which is why it can be read as a ::Window on 64-bit systems too.
        if (XGetWindowProperty(display, root, active_atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success
            && type == XA_WINDOW && format == 32 && count == 1)
            active = *reinterpret_cast<::Window*>(data);
        // Xlib may allocate a buffer even when the type or count does not match, so it is freed
        // apart from the check above.
        if (data)
            XFree(data);
        if (active != None)
            return active;
    }
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The focus may lie on a window deep inside a top-level one, so this climbs until the parent
    // is the root. With root, frame, client and focused child, it goes from child to client to
    // frame and returns the frame. PointerRoot and the root itself name no top-level window and
    // end in None.
    while (focus != None && focus != PointerRoot && focus != root) {
        ::Window parent = None;
        ::Window* children = nullptr;
        unsigned int count = 0;
        ::Window found_root = None;
        if (!XQueryTree(display, focus, &found_root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root)
            return focus;
        focus = parent;
    }
    return None;
}

} // namespace

void Windows::show_unfocused(Window& window)
{
    // A window already shown keeps its place in the stack.
    if (is_visible(window))
        return;
    // A window mapped with the user time 0 is not focused by the window manager.
    bool const focus_on_map = gtk_window_get_focus_on_map(window.window);
    // The setting is changed only around the mapping and then put back, so a later ordinary show
    // still follows what the window was created with.
    gtk_window_set_focus_on_map(window.window, FALSE);
    gtk_widget_show(GTK_WIDGET(window.window));
    gtk_window_set_focus_on_map(window.window, focus_on_map);

    // GDK raises a window it maps; put it back beneath the window the user works in. A window
    // manager takes the request as a restack (ICCCM's synthetic ConfigureRequest).
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window.window));
    // The restacking below uses Xlib and needs an X11 window; on other backends the window is
    // shown and left where it is.
    if (!native || !GDK_IS_X11_WINDOW(native))
        return;
    GdkDisplay* display = gdk_window_get_display(native);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    // The sibling can belong to another program and vanish between the query and the request.
    // Without the trap the resulting X error would end the process.
    gdk_x11_display_error_trap_push(display);
    ::Window const sibling = working_toplevel(xdisplay);
    ::Window const own = GDK_WINDOW_XID(native);
    // There is nothing to go beneath when no window is in use or when this window is that one.
    if (sibling != None && sibling != own) {
        XWindowChanges changes {};
        changes.sibling = sibling;
        changes.stack_mode = Below;
        XReconfigureWMWindow(xdisplay, own, gdk_x11_screen_get_screen_number(gdk_window_get_screen(native)), CWSibling | CWStackMode, &changes);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

void Windows::hide(Window& window)
{
    // The entry and its page stay alive, so the window is still found by its label and can be
    // shown again.
    gtk_widget_hide(GTK_WIDGET(window.window));
}

bool window_manager_offers(GtkWindow* window, char const* hint)
{
    GdkScreen* screen = gtk_window_get_screen(window);
    return GDK_IS_X11_SCREEN(screen) && gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string(hint));
}

namespace {

// The shown windows that belong to `owner` and stay above it.
std::vector<GdkWindow*> shown_windows_of(GtkWindow* owner)
{
    std::vector<GdkWindow*> owned;
    // The list belongs to the caller but its windows do not, so only the list is freed below.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        // Only mapped windows count, which also ensures they have a native window. Windows owned
        // by an owned window are not followed.
        if (gtk_window_get_transient_for(window) == owner && gtk_widget_get_mapped(GTK_WIDGET(window)))
            owned.push_back(gtk_widget_get_window(GTK_WIDGET(window)));
    }
    g_list_free(toplevels);
    return owned;
}

} // namespace

void Windows::focus(Window& window)
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window.window));
    bool const minimised = native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED);
    // Focusing neither reveals a hidden window nor restores a minimised one; a caller who wants
    // that calls show first.
    if (!is_visible(window) || minimised)
        return;
    // A window manager keeps the windows that belong to this one above it when it raises it.
    auto const owned = native && GDK_IS_X11_WINDOW(native) && !window_manager_offers(window.window, "_NET_ACTIVE_WINDOW")
        ? shown_windows_of(window.window)
        : std::vector<GdkWindow*> {};
    // Empty when a window manager handles activation, when the display is not X11, or when this
    // window owns nothing that is shown. GTK's ordinary way is enough in these cases.
    if (owned.empty()) {
        gtk_window_present_with_time(window.window, GDK_CURRENT_TIME);
        return;
    }
    // Without one GDK raises the window alone, over them: they rise first, and the window goes right
    // beneath them, so that it never lies above them.
    for (GdkWindow* above : owned)
        gdk_window_raise(above);
    // Raising the owned windows in order leaves the first one lowest among them. For A and B, B
    // ends above A, so going right beneath A puts this window below both.
    gdk_window_restack(native, owned.front(), FALSE);
    GdkDisplay* display = gdk_window_get_display(native);
    gdk_x11_display_error_trap_push(display);
    // X refuses the focus with an error when the window is not viewable yet; the trap around the
    // call absorbs it.
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(native), RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
}

void Windows::request_attention(Window& window)
{
    // The active window already has the user's attention. on_focus_in clears the hint once the
    // window is focused.
    if (!gtk_window_is_active(window.window))
        gtk_window_set_urgency_hint(window.window, TRUE);
}

bool Windows::is_visible(Window const& window)
{
    // This is GTK's own flag: a minimised or fully covered window still counts as visible.
    return gtk_widget_get_visible(GTK_WIDGET(window.window));
}

void Windows::move(Window& window, int x, int y)
{
    gtk_window_move(window.window, x, y);
}

void Windows::resize(Window& window, int width, int height)
{
    // GTK accepts only positive sizes, so 0 and negative values become 1.
    gtk_window_resize(window.window, std::max(1, width), std::max(1, height));
}

void Windows::set_decorated(Window& window, bool decorated)
{
    gtk_window_set_decorated(window.window, decorated);
}

void Windows::set_always_on_top(Window& window, bool on_top)
{
    gtk_window_set_keep_above(window.window, on_top);
}

void Windows::set_on_all_workspaces(Window& window, bool on_all)
{
    if (on_all)
        gtk_window_stick(window.window);
    else
        gtk_window_unstick(window.window);
}

void Windows::set_max_size(Window& window, std::optional<std::pair<int, int>> size)
{
    // The limit is stored before the hints are applied, because apply_size_hints rebuilds them
    // from the entry. nullopt removes the limit.
    window.max_size = size;
    apply_size_hints(window);
}

void Windows::set_min_size(Window& window, std::optional<std::pair<int, int>> size)
{
    window.min_size = size;
    apply_size_hints(window);
}

void Windows::set_aspect(Window& window, std::optional<double> aspect)
{
    window.aspect = aspect;
    apply_size_hints(window);
}

// GTK replaces the former hints as a whole, so the minimum and maximum are passed together every
// time; sending only the changed one would drop the other.
void Windows::apply_size_hints(Window& window)
{
    GdkGeometry geometry {};
    int hints = 0;
    if (window.min_size) {
        geometry.min_width = window.min_size->first;
        geometry.min_height = window.min_size->second;
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (window.max_size) {
        geometry.max_width = window.max_size->first;
        geometry.max_height = window.max_size->second;
        hints |= GDK_HINT_MAX_SIZE;
    }
    // With neither limit set, null geometry and an empty mask clear the limits given earlier.
    gtk_window_set_geometry_hints(window.window, nullptr, hints ? &geometry : nullptr, GdkWindowHints(hints));
}

namespace {

// Whether a window manager runs that offers full screen; a bare X server has none, and then
// gtk_window_fullscreen does nothing.
bool window_manager_offers_fullscreen(GtkWindow* window)
{
    GdkScreen* screen = gtk_window_get_screen(window);
    // Other backends have no X hint to ask about, so GTK's own full screen request is used there.
    if (!GDK_IS_X11_SCREEN(screen))
        return true;
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
}

GdkMonitor* monitor_for(GtkWindow const* window)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    if (window) {
        // A window that is not realized has no native window and falls through to the primary
        // monitor, just as a null `window` does.
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window)))
            return gdk_display_get_monitor_at_window(display, native);
    }
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display))
        return primary;
    // A display need not name a primary monitor; the first one stands in, or null when there is
    // none.
    return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// GDK reports monitors in logical pixels. At a factor of 2, a size of 1920 x 1080 becomes 3840 x
// 2160, and the position is scaled alike.
GdkRectangle scaled(GdkRectangle rect, int factor)
{
    return { rect.x * factor, rect.y * factor, rect.width * factor, rect.height * factor };
}

} // namespace

void Windows::make_fullscreen(Window& window)
{
    if (window_manager_offers_fullscreen(window.window)) {
        gtk_window_fullscreen(window.window);
        return;
    }
    // Realizing creates the native window, without which monitor_for would choose the primary
    // monitor instead of the one this window is on.
    gtk_widget_realize(GTK_WIDGET(window.window));
    GdkMonitor* monitor = monitor_for(window.window);
    if (!monitor)
        return;
    GdkRectangle area;
    // The geometry covers the whole monitor, including space that panels reserve and the work area
    // leaves out.
    gdk_monitor_get_geometry(monitor, &area);
    gtk_window_set_decorated(window.window, FALSE);
    gtk_window_move(window.window, area.x, area.y);
    gtk_window_resize(window.window, area.width, area.height);
}

GdkRectangle Windows::frame(Window const& window)
{
    GdkRectangle outer {};
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window.window));
    // A mapped window is measured with the window manager's frame around it. Otherwise GTK's own
    // position and size are used, which leave such a frame out.
    if (native && gtk_widget_get_mapped(GTK_WIDGET(window.window))) {
        gdk_window_get_frame_extents(native, &outer);
        return outer;
    }
    gtk_window_get_position(window.window, &outer.x, &outer.y);
    gtk_window_get_size(window.window, &outer.width, &outer.height);
    return outer;
}

namespace {

// The top-level windows of the screen from the bottom up: the window manager's list of its clients
// where it keeps one (its frames are no windows of ours), else the root window's children.
std::vector<::Window> stacking_order(GdkDisplay* display)
{
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    ::Window const root = gdk_x11_get_default_root_xwindow();
    std::vector<::Window> order;
    if (gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display), gdk_atom_intern_static_string("_NET_CLIENT_LIST_STACKING"))) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so up to 4096 windows are read.
        if (XGetWindowProperty(x, root, gdk_x11_get_xatom_by_name_for_display(display, "_NET_CLIENT_LIST_STACKING"), 0, 4096, False, XA_WINDOW,
                &type, &format, &count, &remaining, &data)
                == Success
            && data) {
            if (type == XA_WINDOW && format == 32)
                order.assign(reinterpret_cast<::Window*>(data), reinterpret_cast<::Window*>(data) + count);
            XFree(data);
        }
        // A failed read gives an empty list; it does not fall back to the root's children, which
        // would be frames under a window manager.
        return order;
    }
    ::Window parent = 0, unused = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree lists children from the bottom up, the same order as the property above.
    if (XQueryTree(x, root, &unused, &parent, &children, &count) && children) {
        order.assign(children, children + count);
        XFree(children);
    }
    return order;
}

} // namespace

// Gives nullopt when there is no X display to ask, an empty string when none of our windows is
// found under the pointer, and the window's label otherwise.
std::optional<std::string> Windows::label_under_pointer() const
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return std::nullopt;
    // Both searches below yield X window ids; this maps them back to our entries. Windows not yet
    // realized have no id and are left out.
    std::map<::Window, Window const*> ours;
    for (auto const& [label, window] : m_windows) {
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window.window)))
            ours.emplace(GDK_WINDOW_XID(native), &window);
    }
    // The server names the child of a window that holds the pointer, a window manager's frames adding
    // a level or two above ours. It passes over windows that let clicks through, so it tells whether
    // the pointer is over another program, but not which of our windows lies uppermost there.
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    ::Window at = gdk_x11_get_default_root_xwindow();
    bool over_ours = false;
    int root_x = 0, root_y = 0;
    // Other programs' windows can disappear during the queries, so X errors are ignored until the
    // search is over.
    gdk_x11_display_error_trap_push(display);
    // Each round goes one level down from the root. With a frame around our window, the first
    // round finds the frame and the second finds our window. Eight levels bound the search.
    for (int depth = 0; depth < 8 && !over_ours; ++depth) {
        ::Window root = 0, child = 0;
        int x_at = 0, y_at = 0;
        unsigned mask = 0;
        if (!XQueryPointer(x, at, &root, &child, &root_x, &root_y, &x_at, &y_at, &mask) || child == None)
            break;
        over_ours = ours.contains(child);
        at = child;
    }
    std::string found;
    if (over_ours) {
        auto const order = stacking_order(display);
        // Walks from the top down and stops at the first match, so the uppermost of our
        // overlapping windows wins. Ids of other programs are skipped.
        for (auto it = order.rbegin(); it != order.rend() && found.empty(); ++it) {
            auto const window = ours.find(*it);
            if (window == ours.end() || !gtk_widget_get_mapped(GTK_WIDGET(window->second->window)))
                continue;
            GdkRectangle const area = frame(*window->second);
            if (root_x >= area.x && root_x <= area.x + area.width && root_y >= area.y && root_y <= area.y + area.height)
                found = window->second->label;
        }
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return found;
}

std::optional<MonitorInfo> Windows::monitor_of(Window const* window)
{
    GdkMonitor* monitor = monitor_for(window ? window->window : nullptr);
    if (!monitor)
        return std::nullopt;
    // Keeps the factor at 1 or more, so that scaling cannot turn the rectangles into zeros.
    int const factor = std::max(1, gdk_monitor_get_scale_factor(monitor));
    GdkRectangle geometry;
    GdkRectangle work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    return MonitorInfo { scaled(geometry, factor), scaled(work_area, factor), factor };
}

void Windows::return_focus()
{
    // The latest focused window is last in the list, so going backwards gives the focus to the
    // most recent one still visible.
    for (auto it = m_focus_order.rbegin(); it != m_focus_order.rend(); ++it) {
        if (auto* window = find(*it); window && is_visible(*window)) {
            focus(*window);
            return;
        }
    }
}

gboolean Windows::on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    // The page is told before the rule is asked, while its window still exists. It gets the event
    // even if the rule then keeps the window open.
    if (auto* window = binding.windows->find(binding.label))
        binding.windows->emit(*window, std::string(WINDOW_CLOSE_REQUESTED_EVENT), Json { { "label", binding.label } }.dump());
    binding.windows->request_close(binding.label);
    return TRUE; // request_close destroys the window when the rule lets it close
}

void Windows::on_destroy(GtkWidget* widget, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    Windows& windows = *binding.windows;
    // Read first, because the focus is handed on only after the entry and its place in the focus
    // order are gone; otherwise return_focus could pick the window being destroyed.
    bool const had_focus = gtk_window_is_active(GTK_WINDOW(widget));
    windows.m_windows.erase(binding.label);
    std::erase(windows.m_focus_order, binding.label);
    // With no window left there is nothing to focus, so only the callback runs.
    if (windows.m_windows.empty()) {
        if (windows.m_on_last_closed)
            windows.m_on_last_closed();
        return;
    }
    // Without a window manager nobody else hands the focus on.
    if (had_focus)
        windows.return_focus();
}

void Windows::on_view_close(WebKitWebView*, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    // A page that closes itself goes through the close rule like any other request.
    binding.windows->request_close(binding.label);
}

void Windows::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    Window* window = binding.windows->find(binding.label);
    if (!window)
        return;
    if (event == WEBKIT_LOAD_STARTED) {
        // A reload makes the page unready again, so events sent meanwhile wait for the new
        // document.
        window->page_ready = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        window->page_ready = true;
        // Taking the queue out empties it in the entry, so the next load does not deliver the same
        // events again.
        for (auto const& [name, payload] : std::exchange(window->pending_events, {}))
            Bridge::deliver_event(window->view, name, payload);
    }
}

void Windows::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    char const* why = reason == WEBKIT_WEB_PROCESS_CRASHED   ? "it crashed"
        : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                             : "it was ended";
    std::fprintf(stderr, "lumvexa: the page of window %s lost its web process: %s\n", binding.label.c_str(), why);
    if (auto* window = binding.windows->find(binding.label))
        binding.windows->page_lost(*window);
}

void Windows::page_lost(Window& window)
{
    // Events wait for the page that replaces the lost one.
    window.page_ready = false;
    gint64 const now = g_get_monotonic_time();
    // Measured per window but remembered for the whole group. A window lost at 100 s and again at
    // 120 s sets the flag, as 20 s is under 30; a second loss at 140 s would not. The time is
    // stored only after this comparison.
    m_lost_again = m_lost_again || (window.page_lost_at && now - *window.page_lost_at < RELOAD_BY_ITSELF_AFTER_US);
    window.page_lost_at = now;
    m_lost_pages.insert(window.label);
    if (m_on_page_lost)
        m_on_page_lost(window.label);
    // The windows sharing the ended process all tell; they are answered together once they have.
    if (std::exchange(m_recovery_pending, true))
        return;
    g_idle_add(
        [](gpointer self) {
            auto& windows = *static_cast<Windows*>(self);
            windows.m_recovery_pending = false;
            // The exchange comes first so that the flag is cleared even when the dialog is already
            // open. While that dialog is up, newly lost pages join the set and wait for its
            // answer.
            if (std::exchange(windows.m_lost_again, false) || windows.m_reload_message)
                windows.show_reload_message();
            else
                windows.reload_lost_pages();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Windows::show_reload_message()
{
    if (m_reload_message)
        return;
    // Over the main window when its page is lost, else over another window whose page is.
    Window* over = nullptr;
    for (auto const& label : m_lost_pages) {
        Window* window = find(label);
        // The first visible window is taken and only the main one may replace it: for a, main and
        // z it picks a, then main, and z changes nothing.
        if (window && is_visible(*window) && (!over || label == MAIN_WINDOW_LABEL))
            over = window;
    }
    // The dialog goes away with its parent window; the destroy handler below then resets the
    // pointer, so a new dialog can be made later.
    m_reload_message = gtk_message_dialog_new(over ? over->window : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
        "Lumvexa stopped showing its windows twice in a short time.");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m_reload_message), "Reload to show them again.");
    gtk_window_set_title(GTK_WINDOW(m_reload_message), "Lumvexa");
    gtk_dialog_add_button(GTK_DIALOG(m_reload_message), "_Reload", GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(m_reload_message), GTK_RESPONSE_ACCEPT);
    g_signal_connect(m_reload_message, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer self) {
        // Destroying the dialog resets m_reload_message before the reload begins. A response other
        // than Reload only removes the dialog, and the labels stay in m_lost_pages.
        gtk_widget_destroy(GTK_WIDGET(dialog));
        if (response == GTK_RESPONSE_ACCEPT)
            static_cast<Windows*>(self)->reload_lost_pages();
    }),
        this);
    g_signal_connect(m_reload_message, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<Windows*>(self)->m_reload_message = nullptr; }), this);
    gtk_widget_show(m_reload_message);
    // The callback hears of the waiting once; another dialog before the reload does not announce
    // it again.
    if (!std::exchange(m_waiting_for_reload, true) && m_on_reload_wait)
        m_on_reload_wait(true);
}

void Windows::reload_lost_pages()
{
    // Reports the end of the waiting only when its start was recorded, so a reload without a
    // dialog stays silent.
    if (std::exchange(m_waiting_for_reload, false) && m_on_reload_wait)
        m_on_reload_wait(false);
    std::vector<Window*> lost;
    // Taking the set out lets a page lost during this reload be recorded for the next round.
    // Windows closed in the meantime are no longer found and drop out.
    for (auto const& label : std::exchange(m_lost_pages, {})) {
        if (auto* window = find(label)) {
            // Set before the page loads, so that its "window:take-view" call gets the kept view
            // back.
            window->view_to_hand_back = true;
            lost.push_back(window);
        }
    }
    if (lost.empty())
        return;
    // The main page first: it starts a new web process, which the others share in new views.
    std::stable_partition(lost.begin(), lost.end(), [](Window const* window) { return window->label == MAIN_WINDOW_LABEL; });
    // The leading view is reloaded in place. The others need new views, because a view's process
    // is chosen through "related-view" when it is created. Without the main window among the lost,
    // the first label leads.
    webkit_web_view_reload(lost.front()->view);
    for (auto* window : std::span(lost).subspan(1))
        replace_view(*window, lost.front()->view);
}

void Windows::replace_view(Window& window, WebKitWebView* related)
{
    // The new view gets the window's existing Binding, which stays owned by the GtkWindow.
    auto* binding = static_cast<Binding*>(g_object_get_data(G_OBJECT(window.window), BINDING_KEY));
    WebKitWebView* view = create_view(binding, related);
    GdkRGBA background;
    // Copied from the old view, since a transparent window's clear background was set only when it
    // was opened.
    webkit_web_view_get_background_color(window.view, &background);
    webkit_web_view_set_background_color(view, &background);
    // Asked before the removal, which takes the focus away from the old view.
    bool const focused = gtk_widget_has_focus(GTK_WIDGET(window.view));
    // The window held the only reference to the ended view.
    gtk_container_remove(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
    gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    if (focused)
        gtk_widget_grab_focus(GTK_WIDGET(view));
    window.view = view;
    // Loads the address the window was opened with; the new view has no history to reload from.
    webkit_web_view_load_uri(view, window.address.c_str());
}

gboolean Windows::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // FALSE leaves decisions about responses to WebKit's default handling.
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

gboolean Windows::on_focus_in(GtkWidget* widget, GdkEvent*, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    auto& order = binding.windows->m_focus_order;
    // Removing the label before adding it keeps it in the list once: with main and viewer in the
    // list, focusing main gives viewer, main.
    std::erase(order, binding.label);
    order.push_back(binding.label);
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
    return FALSE;
}

gboolean Windows::on_button(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    if (Window* window = binding.windows->find(binding.label))
        note_primary_button(*window, *event);
    // The click is only noted, not consumed, so the page still receives it.
    return FALSE;
}

gboolean Windows::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto const& binding = *static_cast<Binding*>(data);
    Window* window = binding.windows->find(binding.label);
    if (!window)
        return FALSE;
    GdkRectangle const now { event->x, event->y, event->width, event->height };
    // GTK also reports a configure when nothing has changed, so each one is compared with the
    // last. Going from 100, 120 to 200, 210 at an unchanged 320 x 200 emits only the moved event.
    GdkRectangle const before = std::exchange(window->reported, now);
    if (now.x != before.x || now.y != before.y)
        binding.windows->emit(*window, std::string(WINDOW_MOVED_EVENT), Json { { "x", now.x }, { "y", now.y } }.dump());
    if (now.width != before.width || now.height != before.height)
        binding.windows->emit(*window, std::string(WINDOW_RESIZED_EVENT), Json { { "width", now.width }, { "height", now.height } }.dump());
    return FALSE;
}

} // namespace lumvexa::host
