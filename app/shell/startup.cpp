#include "shell/startup.h"

#include "command_interface/app.h"
#include "commands/automation/automation_intake.h"
#include "commands/automation/automation_request.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"
#include "commands/external_input/external_input.h"
#include "commands/state/app_state.h"
#include "core/cache_housekeeping.h"
#include "core/files.h"
#include "core/text.h"
#include "shell/main_window.h"

namespace lumvexa {

AppState read_settings_for_start()
{
    // This copy only: the file keeps what the user chose.
    return gate_auto_pin_settings(read_app_state_file());
}

void app_setup(App& app, std::vector<std::string> const& arguments, std::string const& working_folder)
{
    run_cache_housekeeping();
    answer_abandoned_automation_requests();
    if (auto const data = app_data_dir())
        remove_abandoned_temporary_files(*data, ABANDONED_TEMPORARY_FILE_AGE_SECONDS);
    AppState const settings = read_settings_for_start();
    start_clipboard_auto_pin(app, settings);
    // Relative paths name files in the folder the program was started in.
    take_launch_arguments(app, resolve_launch_arguments(arguments, working_folder), Launch::First);
}

void app_exit(App& app)
{
    end_automation_requests(app);
}

void take_launch_arguments(App& app, std::vector<std::string> const& arguments, Launch launch)
{
    if (!app.pending_automation_requests) {
        if (launch == Launch::First)
            show_main_window(app);
        return;
    }
    if (auto const request_path = find_automation_request_path(arguments)) {
        if (auto request = take_automation_request(*request_path)) {
            discard_matching_handoff(*request_path);
            dispatch_automation_request(app, std::move(*request), *request_path);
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

namespace {

// `path` without "." and ".." steps, repeated separators or a trailing one; links stay as named.
std::string lexically_normal_path(fs::path const& path)
{
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal.string();
}

} // namespace

std::vector<std::string> resolve_launch_arguments(std::vector<std::string> arguments, std::string const& working_folder)
{
    bool const folder_is_absolute = !working_folder.empty() && working_folder.front() == '/';
    // The program path stays as it is; options ("--...") are not paths.
    for (size_t i = 1; i < arguments.size(); ++i) {
        auto& argument = arguments[i];
        if (argument.empty() || argument.starts_with("--"))
            continue;
        if (argument.front() == '/')
            argument = lexically_normal_path(argument);
        else if (folder_is_absolute)
            argument = lexically_normal_path(fs::path(working_folder) / argument);
    }
    return arguments;
}

void handle_second_instance(App& app, std::vector<std::string> const& arguments, std::string const& working_folder)
{
    // Relative paths name files in the later process's folder, not in ours.
    take_launch_arguments(app, resolve_launch_arguments(arguments, working_folder), Launch::Later);
}

} // namespace lumvexa
