/*
 * Connects the feature modules to the application. It fills the shared state slots and hooks of
 * App, through which an event in one module reaches another, and forwards the host's asset checks,
 * shortcut presses and tray clicks to the module that handles each.
 */
#include "shell/assembly.h"

#include "command_interface/app.h"
#include "commands/agent_integration/agent_integration.h"
#include "commands/automation/automation_intake.h"
#include "commands/clipboard_auto_pin/auto_pin_menus.h"
#include "commands/clipboard_auto_pin/auto_pin_shortcut.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "commands/compare_pipeline/compare_engine.h"
#include "commands/external_input/external_open.h"
#include "commands/pin/pin_controls_monitor.h"
#include "file_access/image_file.h"

#include <cstdio>

namespace lumvexa {

void create_shared_state(App& app)
{
    app.pending_automation_requests = std::make_shared<PendingAutomationRequests>();
    app.pending_external_open_paths = std::make_shared<PendingExternalOpenPaths>();
    app.agent_integration = load_agent_settings();
    app.clipboard_auto_pin = std::make_shared<ClipboardAutoPinController>();
    app.compare_engine = make_compare_engine();
    app.pin_controls_monitor = std::make_shared<PinControlsMonitor>();
    // The hook gets the App as an argument and captures nothing, so it holds no reference that
    // could go stale. It returns nothing, so a failed rebuild is reported on stderr alone and the
    // language change stands.
    app.language_setting_changed = [](App& changed) {
        if (auto refreshed = refresh_auto_pin_tray(changed); !refreshed)
            std::fprintf(stderr, "Failed to build the auto-pin tray menu: %s\n", refreshed.error().c_str());
    };
    app.reload_wait_changed = note_pages_wait_for_reload;
    app.page_lost = note_page_lost;
}

bool is_servable_asset(std::string const& path)
{
    return is_supported_image_file(path);
}

void handle_shortcut_press(App& app, ParsedShortcut const& pressed)
{
    handle_global_shortcut(app, pressed);
}

void handle_tray_menu_item(App& app, std::string_view id)
{
    handle_auto_pin_tray_menu(app, id);
}

} // namespace lumvexa
