/*
 * Lets the interface read and change clipboard auto-pin, with every command answering the status
 * that results. A handler takes its argument from the call, if it has one, and passes a lambda to
 * with_controller, which finds the controller, runs the operation and converts the status to JSON.
 * The handlers hold no state and take no lock themselves. The table near the end ties command
 * names to handlers.
 */
#include "commands/clipboard_auto_pin/clipboard_auto_pin_commands.h"

#include "command_interface/app.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"

namespace lumvexa {

namespace {

// Runs `operation` with the registered controller and answers its status as JSON.
template<typename Operation>
Result<Json> with_controller(CommandCall const& call, Operation&& operation)
{
    // The copied pointer keeps the controller alive until the operation is done.
    auto const controller = call.app.clipboard_auto_pin;
    if (!controller)
        return error("Clipboard auto-pin is not available.");
    // TRY leaves early when the operation fails, so the caller then gets the error and no status.
    return auto_pin_status_json(TRY(operation(*controller)));
}

Result<Json> get_clipboard_auto_pin_status(CommandCall const& call)
{
    // The return type is spelled out because reading cannot fail and gives a bare status, while
    // the helper unwraps a Result.
    return with_controller(call, [](auto& controller) -> Result<ClipboardAutoPinStatus> { return read_auto_pin_status(controller); });
}

Result<Json> set_clipboard_auto_pin_enabled(CommandCall const& call)
{
    bool const enabled = call.args.required<bool>("enabled");
    return with_controller(call, [&](auto& controller) { return set_auto_pin_enabled(call.app, controller, enabled); });
}

Result<Json> set_clipboard_auto_pin_paused(CommandCall const& call)
{
    bool const paused = call.args.required<bool>("paused");
    return with_controller(call, [&](auto& controller) { return set_auto_pin_paused(call.app, controller, paused); });
}

Result<Json> toggle_clipboard_auto_pin_paused(CommandCall const& call)
{
    return with_controller(call, [&](auto& controller) { return toggle_auto_pin_paused(call.app, controller); });
}

Result<Json> set_clipboard_auto_pin_shortcut(CommandCall const& call)
{
    auto const shortcut = call.args.required<std::string>("shortcut");
    // Capturing by reference works because with_controller runs the lambda before it returns,
    // while `shortcut` still exists.
    return with_controller(call, [&](auto& controller) { return set_auto_pin_shortcut(call.app, controller, shortcut); });
}

Result<Json> set_clipboard_auto_pin_position(CommandCall const& call)
{
    auto const position = call.args.required<std::string>("position");
    return with_controller(call, [&](auto& controller) { return set_auto_pin_position(call.app, controller, position); });
}

// Lives for the whole program, so the span handed out below never dangles.
constexpr CommandSpec COMMANDS[] = {
    { "get_clipboard_auto_pin_status", Runs::InCall, get_clipboard_auto_pin_status },
    { "set_clipboard_auto_pin_enabled", Runs::InCall, set_clipboard_auto_pin_enabled },
    { "set_clipboard_auto_pin_paused", Runs::InCall, set_clipboard_auto_pin_paused },
    { "toggle_clipboard_auto_pin_paused", Runs::InCall, toggle_clipboard_auto_pin_paused },
    { "set_clipboard_auto_pin_shortcut", Runs::InCall, set_clipboard_auto_pin_shortcut },
    { "set_clipboard_auto_pin_position", Runs::InCall, set_clipboard_auto_pin_position },
};

} // namespace

std::span<CommandSpec const> clipboard_auto_pin_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
