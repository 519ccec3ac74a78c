#pragma once

// What happens once per process after the main window exists and before the first run event (the
// setup step), the intake of the launch arguments of this launch and of every later one, and what
// happens once the main loop has ended (the exit step).

#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "commands/state/app_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct App;

// The settings record as start-up uses it: read from "state.json", with clipboard auto-pin switched
// off and not paused when the accepted legal revision does not meet the required one.
[[nodiscard]] AppState read_settings_for_start();

enum class Launch {
    First,
    Later,
};

// The setup step: cache housekeeping, the removal of abandoned temporary files in the data folder,
// settings, clipboard auto-pin, then the first launch's intake, its relative paths taken in
// `working_folder`, the folder the program was started in. Main thread.
void app_setup(App& app, std::vector<std::string> const& arguments, std::string const& working_folder);

// The exit step, once the main loop has ended, whichever way the application ends (quit from the
// tray, the last window closed, the terms declined, the quit rule, the update restart): the
// automation requests still open are answered as failed. Main thread.
void app_exit(App& app);

// Takes in the arguments of a launch (program path first): an automation request, else files to
// open, else pending handoff files, else the main window is shown. Any thread.
void take_launch_arguments(App& app, std::vector<std::string> const& arguments, Launch launch);

// Makes the paths among a launch's arguments absolute against that launch's working folder and
// lexically normal ("a/./b/../c//" gives "a/c"; links are kept as named); the program path and
// "--" options stay as they are, and so do relative paths when the folder is not absolute.
[[nodiscard]] std::vector<std::string> resolve_launch_arguments(std::vector<std::string> arguments, std::string const& working_folder);

// A later launch of the program handed over by the single-instance listener.
void handle_second_instance(App& app, std::vector<std::string> const& arguments, std::string const& working_folder);

} // namespace lumvexa
