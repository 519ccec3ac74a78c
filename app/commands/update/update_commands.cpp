#include "commands/update/update_commands.h"

#include "command_interface/app.h"
#include "command_interface/desktop_service.h"
#include "commands/update/update_channel.h"
#include "commands/update/update_check.h"
#include "commands/update/update_install.h"
#include "commands/update/update_restart.h"

namespace lumvexa {

namespace {

// Also says why the update before this start was undone, when it was.
Result<Json> get_update_channel_info(CommandCall const&)
{
    auto info = update_channel_info_json(update_channel_info());
    info["undone_update"] = undone_update() ? undone_update_json(*undone_update()) : Json(nullptr);
    return info;
}

// The locale is decoded for its argument error only; the manifest is the same for every language.
Result<Json> check_for_update(CommandCall const& call)
{
    (void)call.args.optional<std::string>("locale");
    return check_for_update(build_update_config());
}

// Answers only when the installation failed; after a good one the application hands over to its
// former program, which starts the new one and keeps itself until that came up.
Result<Json> install_update(CommandCall const& call)
{
    auto const installed = TRY(install_update(build_update_config(), running_program()));
    if (call.app.desktop)
        call.app.desktop->restart(finish_update_command(installed.previous, installed.version));
    return Json(nullptr);
}

constexpr CommandSpec COMMANDS[] = {
    { "get_update_channel_info", Runs::InCall, get_update_channel_info },
    { "check_for_update", Runs::AsyncTask, check_for_update },
    { "install_update", Runs::AsyncTask, install_update },
};

} // namespace

std::span<CommandSpec const> update_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
