// The bare web view the start-up benchmark measures Lumvexa against: one GTK window with one
// WebKitGTK view loading a small page from memory through a custom scheme, nothing else.
//
// Prints "probe: page-ready <monotonic µs>" when the page has loaded. On SIGUSR1 it opens one
// more window of the given size as a related view (sharing the web process, as Lumvexa's further
// windows do) and prints "probe: second-ready <monotonic µs>" when that page has loaded.
//
//   webkit_probe [WIDTH HEIGHT [SECOND_WIDTH SECOND_HEIGHT]]

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char PAGE[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>probe</title>
<style>body{margin:0;font:14px sans-serif;background:#20242a;color:#e8e8e8}main{padding:24px}</style>
</head><body><main><h1>Probe</h1><p>A bare web view.</p></main>
<script>document.body.dataset.ready = "1";</script></body></html>)";

struct Probe {
    WebKitWebView* first = nullptr;
    int second_width = 1920;
    int second_height = 1080;
};

void serve_page(WebKitURISchemeRequest* request, gpointer)
{
    GInputStream* body = g_memory_input_stream_new_from_data(PAGE, sizeof PAGE - 1, nullptr);
    webkit_uri_scheme_request_finish(request, body, sizeof PAGE - 1, "text/html");
    g_object_unref(body);
}

void report_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer step)
{
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    std::printf("probe: %s %lld\n", static_cast<char const*>(step), static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stdout);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(report_loaded), step);
}

WebKitWebView* open_window(WebKitWebContext* context, WebKitWebView* related, int width, int height, char const* step)
{
    auto* view = WEBKIT_WEB_VIEW(related
            ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, nullptr)
            : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(report_loaded), const_cast<char*>(step));
    webkit_web_view_load_uri(view, "probe://page/");
    gtk_widget_show_all(window);
    return view;
}

gboolean open_second_window(gpointer data)
{
    auto* probe = static_cast<Probe*>(data);
    open_window(nullptr, probe->first, probe->second_width, probe->second_height, "second-ready");
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    int const width = argc > 2 ? std::atoi(argv[1]) : 1280;
    int const height = argc > 2 ? std::atoi(argv[2]) : 800;
    Probe probe;
    if (argc > 4) {
        probe.second_width = std::atoi(argv[3]);
        probe.second_height = std::atoi(argv[4]);
    }

    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, "probe", serve_page, nullptr, nullptr);
    probe.first = open_window(context, nullptr, width, height, "page-ready");
    g_unix_signal_add(SIGUSR1, open_second_window, &probe);
    gtk_main();
    return 0;
}
