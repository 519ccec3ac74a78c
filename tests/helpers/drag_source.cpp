// A small window that starts a drag of the files named on its command line, as a file manager
// would (end-to-end tests only). Usage: drag_source_helper X Y PATH...
// Prints "ready" once the window is shown, and "entered" when the pointer comes over it.

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_uris;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer)
{
    std::vector<gchar*> uris;
    for (auto& uri : g_uris)
        uris.push_back(uri.data());
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(data, uris.data());
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer)
{
    std::puts("ready");
    std::fflush(stdout);
    return FALSE;
}

gboolean on_entered(GtkWidget*, GdkEvent*, gpointer)
{
    std::puts("entered");
    std::fflush(stdout);
    return FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc < 4) {
        std::fputs("usage: drag_source_helper X Y PATH...\n", stderr);
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
        if (uri)
            g_uris.emplace_back(uri);
        g_free(uri);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 160, 120);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    GtkTargetEntry target { const_cast<gchar*>("text/uri-list"), 0, 0 };
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
    gtk_widget_add_events(area, GDK_ENTER_NOTIFY_MASK);
    g_signal_connect(area, "enter-notify-event", G_CALLBACK(on_entered), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
