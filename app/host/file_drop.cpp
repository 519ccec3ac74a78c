/*
 * Takes file drags over a web view before WebKit does and reports them as enter, over, leave and
 * drop. Four GTK signal handlers share one DropState owned by the view: motion reports an enter
 * and then overs, a leave is held back for an idle turn, and a drop only requests the data, whose
 * own signal reads the paths and reports the drop. Drags without files fall through to WebKit's
 * handlers.
 */
#include "host/file_drop.h"

#include <memory>

namespace lumvexa::host {

Json file_drag_payload(FileDrag const& drag)
{
    // Indexed by the value of FileDrag::Kind, so the order must match the enum's: Drop is 3 and
    // gives "drop".
    static constexpr char const* kinds[] = { "enter", "over", "leave", "drop" };
    return Json {
        { "kind", kinds[static_cast<int>(drag.kind)] },
        { "x", drag.x },
        { "y", drag.y },
        { "paths", drag.paths },
    };
}

std::vector<std::string> paths_from_uris(char const* const* uris)
{
    std::vector<std::string> paths;
    for (auto const* uri = uris; uri && *uri; ++uri) {
        // Gives null for anything but a well-formed file URI, and such entries are skipped;
        // escapes such as %20 are decoded.
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    return paths;
}

namespace {

struct DropState {
    std::function<void(FileDrag const&)> on_drag;
    bool inside { false };
    // Set from the drop until its data arrives, so that on_data leaves data requested by others
    // alone.
    bool awaiting_data { false };
    double drop_x { 0 };
    double drop_y { 0 };
    guint pending_leave { 0 };

    // The idle callback holds a raw pointer to this state, so it must not outlive it.
    ~DropState()
    {
        if (pending_leave)
            g_source_remove(pending_leave);
    }
};

GdkAtom uri_list()
{
    return gdk_atom_intern_static_string("text/uri-list");
}

// Files from another program; drags that start inside our own pages stay WebKit's.
bool is_file_drag(GdkDragContext* context)
{
    if (gtk_drag_get_source_widget(context))
        return false;
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list())
            return true;
    }
    return false;
}

void cancel_pending_leave(DropState& state)
{
    if (state.pending_leave) {
        g_source_remove(state.pending_leave);
        state.pending_leave = 0;
    }
}

void report(DropState& state, FileDrag::Kind kind, double x, double y, std::vector<std::string> paths = {})
{
    state.on_drag(FileDrag { kind, x, y, std::move(paths) });
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    if (!is_file_drag(context))
        return FALSE;
    // A motion after a leave means the drag is still here. As `inside` was not yet cleared, the
    // page gets an over and not a second enter.
    cancel_pending_leave(state);
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    // GTK counts in logical pixels: x 100 at a scale factor of 2 is reported as 200.
    double const scale = gtk_widget_get_scale_factor(widget);
    report(state, state.inside ? FileDrag::Kind::Over : FileDrag::Kind::Enter, x * scale, y * scale);
    state.inside = true;
    return TRUE;
}

// GTK says "leave" right before every drop, so a leave waits one main-loop turn for a drop.
void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    // Not inside means no file drag was taken, so WebKit gets this leave.
    if (!state.inside)
        return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    cancel_pending_leave(state);
    state.pending_leave = g_idle_add(
        [](gpointer data) -> gboolean {
            auto& state = *static_cast<DropState*>(data);
            // Returning G_SOURCE_REMOVE ends the source, so its id is cleared first, or a later
            // cancel would remove it a second time.
            state.pending_leave = 0;
            state.inside = false;
            report(state, FileDrag::Kind::Leave, 0, 0);
            return G_SOURCE_REMOVE;
        },
        data);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    if (!is_file_drag(context))
        return FALSE;
    // Drops the leave that came just before, so the page sees the drop alone.
    cancel_pending_leave(state);
    double const scale = gtk_widget_get_scale_factor(widget);
    state.inside = false;
    state.awaiting_data = true;
    state.drop_x = x * scale;
    state.drop_y = y * scale;
    // The data comes back through on_data, which needs the flag and position stored above.
    gtk_drag_get_data(widget, context, uri_list(), time);
    return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time, gpointer data)
{
    auto& state = *static_cast<DropState*>(data);
    if (!state.awaiting_data || gtk_selection_data_get_target(selection) != uri_list())
        return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    state.awaiting_data = false;
    gchar** uris = gtk_selection_data_get_uris(selection);
    auto paths = paths_from_uris(uris);
    g_strfreev(uris);
    // A list without local paths finishes the drag as failed, yet the drop is still reported, with
    // no paths, so the page sees the drag end.
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    report(state, FileDrag::Kind::Drop, state.drop_x, state.drop_y, std::move(paths));
}

} // namespace

void accept_file_drops(WebKitWebView* view, std::function<void(FileDrag const&)> on_drag)
{
    auto* state = new DropState { std::move(on_drag) };
    // Call this once per view: setting the same key again would delete the first state while its
    // handlers stay connected.
    g_object_set_data_full(G_OBJECT(view), "lumvexa-file-drop", state, [](gpointer data) { delete static_cast<DropState*>(data); });
    // Connected before WebKit's own handlers run (they are the class handlers, run last).
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
}

} // namespace lumvexa::host
