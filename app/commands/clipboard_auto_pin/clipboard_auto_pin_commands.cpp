#include "commands/clipboard_auto_pin/clipboard_auto_pin_commands.h"

#include "command_interface/app.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"

namespace lumvexa {

namespace {

Result<Json> get_clipboard_auto_pin_status(CommandCall const& call)
{
    if (!call.app.clipboard_auto_pin)
        return error("Clipboard auto-pin is not available.");
    return auto_pin_status_json(read_auto_pin_status(*call.app.clipboard_auto_pin));
}

constexpr CommandSpec COMMANDS[] = {
    { "get_clipboard_auto_pin_status", Runs::InCall, get_clipboard_auto_pin_status },
};

} // namespace

std::span<CommandSpec const> clipboard_auto_pin_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
