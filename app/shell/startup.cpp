#include "shell/startup.h"

#include "command_interface/app.h"
#include "commands/automation/automation_intake.h"
#include "commands/automation/automation_request.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "commands/external_input/external_input.h"
#include "commands/state/app_state.h"
#include "core/cache_housekeeping.h"
#include "core/files.h"
#include "core/text.h"
#include "shell/main_window.h"

namespace lumvexa {

bool meets_required_legal_revision(std::string_view accepted)
{
    auto const trimmed = trim_unicode_whitespace(accepted);
    return !trimmed.empty() && trimmed >= REQUIRED_LEGAL_REVISION;
}

AppState read_settings_for_start()
{
    AppState settings = read_app_state_file();
    if (!meets_required_legal_revision(settings.accepted_legal_revision)) {
        // This copy only: the file keeps what the user chose.
        settings.clipboard_auto_pin_enabled = false;
        settings.clipboard_auto_pin_paused = false;
    }
    return settings;
}

void app_setup(App& app, std::vector<std::string> const& arguments)
{
    run_cache_housekeeping();
    if (auto const data = app_data_dir())
        remove_abandoned_temporary_files(*data, ABANDONED_TEMPORARY_FILE_AGE_SECONDS);
    AppState const settings = read_settings_for_start();
    // The watcher, shortcut and tray come with the pin windows; the settings apply already.
    if (app.clipboard_auto_pin)
        apply_auto_pin_settings(*app.clipboard_auto_pin, settings);
    take_launch_arguments(app, arguments, Launch::First);
}

void take_launch_arguments(App& app, std::vector<std::string> const& arguments, Launch launch)
{
    if (!app.pending_automation_requests) {
        if (launch == Launch::First)
            show_main_window(app);
        return;
    }
    if (auto const request_path = find_automation_request_path(arguments)) {
        if (auto request = parse_automation_request(*request_path)) {
            discard_matching_handoff(*request_path);
            dispatch_automation_request(app, request.release_value(), *request_path);
            return;
        }
        // An unreadable request ends the first launch's intake; a later launch goes on below.
        if (launch == Launch::First)
            return;
    }
    if (collect_external_open_args(app, arguments))
        return;
    if (drain_automation_handoffs(app))
        return;
    show_main_window(app);
}

std::vector<std::string> resolve_forwarded_arguments(std::vector<std::string> arguments, std::string const& working_folder)
{
    if (working_folder.empty() || working_folder.front() != '/')
        return arguments;
    // The program path stays as it is; options ("--...") are not paths.
    for (size_t i = 1; i < arguments.size(); ++i) {
        auto& argument = arguments[i];
        if (!argument.empty() && argument.front() != '/' && !argument.starts_with("--"))
            argument = (fs::path(working_folder) / argument).string();
    }
    return arguments;
}

void handle_second_instance(App& app, std::vector<std::string> const& arguments, std::string const& working_folder)
{
    // Relative paths name files in the later process's folder, not in ours.
    take_launch_arguments(app, resolve_forwarded_arguments(arguments, working_folder), Launch::Later);
}

} // namespace lumvexa
