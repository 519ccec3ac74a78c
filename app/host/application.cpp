#include "host/application.h"

#include "command_interface/app.h"
#include "core/files.h"
#include "core/process.h"
#include "core/text.h"
#include "core/thread_pool.h"
#include "host/app_context.h"
#include "host/app_icon.h"
#include "host/bridge.h"
#include "host/clipboard.h"
#include "host/desktop.h"
#include "host/file_dialog.h"
#include "host/global_shortcut.h"
#include "host/gobject.h"
#include "host/main_loop.h"
#include "host/own_environment.h"
#include "host/single_instance.h"
#include "host/startup_timeline.h"
#include "host/tool_windows.h"
#include "host/tray.h"
#include "host/web_context.h"
#include "host/window_calls.h"
#include "host/windows.h"
#include "image_core/vips_handle.h"
#include "shell/assembly.h"
#include "shell/main_window.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <unistd.h>

namespace lumvexa::host {

namespace {

std::string current_folder()
{
    GCharPtr const folder(g_get_current_dir());
    return folder ? folder.get() : std::string();
}

// Pin placement and keep-above, the pointer watch, click-through and the global shortcut need X11;
// on a Wayland desktop GTK would pick Wayland, where they do nothing, so ask for X11 (XWayland there)
// unless the user chose a backend. Set in the environment, before any thread starts, so that the web
// processes, which open the display too, follow.
void choose_x11_backend()
{
    set_own_variable("GDK_BACKEND", "x11");
}

} // namespace

int run(int argc, char** argv)
{
    startup_timeline::begin();
    choose_x11_backend();
    choose_rendering();
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(to_utf8_lossy(argv[i]));
    MainLoop::adopt_current_thread();

    // The cache folder holds the instance socket and the automation hand-offs: refuse one that
    // someone else could have placed.
    if (auto cache = ensure_app_cache_dir(); !cache) {
        std::fprintf(stderr, "lumvexa: cannot use the cache folder: %s\n", cache.error().c_str());
        return 1;
    }
    // A later start hands its arguments to the running instance and ends here.
    std::string const working_folder = current_folder();
    auto claimed = SingleInstance::claim(app_cache_dir(), arguments, working_folder);
    if (claimed && !claimed->instance) {
        // Where an update's watcher started this program after a launch had started it already, the
        // instance that confirmed taking this launch runs: the update came up.
        if (claimed->confirmed)
            report_ready();
        return 0;
    }
    if (!claimed)
        std::fprintf(stderr, "single instance: %s; running on its own\n", claimed.error().c_str());
    // Never destroyed: its listener thread may be waiting for the main loop as that ends.
    SingleInstance* const instance = claimed ? claimed->instance.release() : nullptr;

    // Everything below lives until the process ends; it is never torn down (see the end of run).
    auto& app = *new App;
    create_shared_state(app);

    auto context = build_app_context_on_own_thread();
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return 101;
    }

    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "lumvexa: running the application failed: cannot open the display\n");
        return 101;
    }
    startup_timeline::mark("gtk-ready");
    use_app_icon_for_windows();

    Windows* windows = nullptr;
    auto* bridge = new Bridge(app, [&windows](std::string const& target, std::string const& event, std::string const& payload) {
        if (auto* window = windows->find(target))
            windows->emit(*window, event, payload);
    });
    WebKitWebContext* web_context = create_web_context(WebContextOptions {
        .content_security_policy = context->content_security_policy,
        .asset_scope = is_servable_asset,
        .automation_view = [&windows]() -> WebKitWebView* {
            auto* main = windows->find(MAIN_WINDOW_LABEL);
            return main ? main->view : nullptr;
        },
    });
    windows = new Windows(web_context, *bridge, webdriver_switch_on());
    bridge->add_host_call(std::string(FILE_DIALOG_CALL), [windows](Json const& args, std::string const& label, Reply& reply) {
        answer_file_dialog_call(*windows, args, label, reply);
    });
    add_window_calls(*bridge, *windows);
    // A launch that arrives once the end is decided finds no instance and starts the program
    // again, instead of being taken by one that is going away.
    auto* desktop = new GtkDesktop(*windows, [instance] {
        if (instance)
            instance->stop_accepting();
    });
    windows->set_close_rule([&app](std::string const& label) { return handle_window_close_request(app, label); });
    windows->set_on_last_closed([desktop] { desktop->exit(0); });
    windows->set_on_reload_wait([&app](bool waiting) {
        if (app.reload_wait_changed)
            app.reload_wait_changed(app, waiting);
    });
    windows->set_on_page_lost([&app](std::string const& label) {
        if (app.page_lost)
            app.page_lost(app, label);
    });
    app.main_thread = desktop;
    app.events = desktop;
    app.windows = desktop;
    app.clipboard = new GtkClipboardReader;
    app.desktop = desktop;
    app.desktop_windows = new ToolWindows(*windows);
    app.pool = new ThreadPool(ThreadPool::default_size());
    // libvips takes a noticeable moment to start: the first image served should not wait for it, nor
    // the first window for the libraries it loads.
    MainLoop::post_when_idle([&app] { app.pool->post([] { image_core::ensure_vips(); }); });
    app.global_shortcut = new KeybinderShortcut([&app](ParsedShortcut const& pressed) { handle_shortcut_press(app, pressed); });
    app.tray = new IndicatorTray(TRAY_ICON_ID, TRAY_ICON_TITLE, [&app](std::string const& id) { handle_tray_menu_item(app, id); });

    Window& main_window = windows->open(context->main_window);
    startup_timeline::follow_main_window(GTK_WIDGET(main_window.window), main_window.view);
    if (instance) {
        instance->serve([&app](std::vector<std::string> later_arguments, std::string working_folder) {
            handle_second_instance(app, later_arguments, working_folder);
        });
    }
    MainLoop::post([&app, arguments, working_folder] {
        app_setup(app, arguments, working_folder);
        // The program is up: an updater waiting for it may let the former program go.
        report_ready();
    });

    int const status = MainLoop::run();
    app_exit(app);
    // Worker and helper threads may still run: end without tearing anything down under them.
    std::fflush(stdout);
    std::fflush(stderr);
    if (auto const& successor = desktop->requested_successor()) {
        // The instance stopped taking launches before the loop ended: the successor can take its place.
        if (auto started = start_program_detached(*successor); !started) {
            std::fprintf(stderr, "lumvexa: starting %s failed: %s\n", successor->front().c_str(), started.error().c_str());
            _exit(1);
        }
    }
    _exit(status);
}

} // namespace lumvexa::host
