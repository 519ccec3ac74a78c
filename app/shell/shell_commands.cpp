/*
 * Provides the shell's own commands as a static table of name, execution mode and function.
 * Opening a link runs on the blocking pool, since it waits for the desktop's result; the other two
 * answer within the call.
 */
#include "shell/shell_commands.h"

#include "command_interface/app.h"
#include "command_interface/desktop_service.h"
#include "shell/main_window.h"
#include "shell/open_external_url.h"

#include <cstdio>
#include <exception>
#include <thread>

namespace lumvexa {

namespace {

Result<Json> open_external_url(CommandCall const& call)
{
    // TRY returns the normaliser's error at once, so the desktop receives only a normalised http
    // or https link.
    auto const url = TRY(normalize_web_url(call.args.required<std::string>("url")));
    if (auto opened = call.app.desktop->open_uri(url); !opened)
        return error("Failed to open URL: " + opened.error());
    return Json(nullptr);
}

Result<Json> focus_app_process(CommandCall const&)
{
    return Json(nullptr);
}

Result<Json> exit_if_no_visible_content_windows(CommandCall const& call)
{
    try {
        // The quit rule blocks for 180 ms, so it gets its own detached thread and the command
        // answers at once. The thread holds a reference to the App, which must outlive it.
        // Exceptions are caught inside because one leaving a thread function ends the process.
        std::thread([&app = call.app]() noexcept {
            try {
                quit_when_no_window_visible(app);
            } catch (std::exception const& e) {
                std::fprintf(stderr, "quit rule: %s\n", e.what());
            }
        }).detach();
    } catch (std::exception const& e) {
        // The command has no error answer: the application just keeps running.
        std::fprintf(stderr, "quit rule: cannot start its thread: %s\n", e.what());
    }
    return Json(nullptr);
}

constexpr CommandSpec COMMANDS[] = {
    { "open_external_url", Runs::BlockingPool, open_external_url },
    { "focus_app_process", Runs::InCall, focus_app_process },
    { "exit_if_no_visible_content_windows", Runs::InCall, exit_if_no_visible_content_windows },
};

} // namespace

std::span<CommandSpec const> shell_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
