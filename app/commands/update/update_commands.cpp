#include "commands/update/update_commands.h"

#include "command_interface/app.h"
#include "command_interface/desktop_service.h"
#include "commands/update/update_channel.h"
#include "commands/update/update_check.h"
#include "commands/update/update_install.h"

namespace lumvexa {

namespace {

Result<Json> get_update_channel_info(CommandCall const&)
{
    return update_channel_info_json(update_channel_info());
}

// The locale is decoded for its argument error only; the manifest is the same for every language.
Result<Json> check_for_update(CommandCall const& call)
{
    (void)call.args.optional<std::string>("locale");
    return check_for_update(build_update_config());
}

// Answers only when the installation failed; after a good one the application restarts into the
// new program.
Result<Json> install_update(CommandCall const& call)
{
    auto const program = running_program();
    auto const previous = TRY(install_update(build_update_config(), program));
    if (call.app.desktop)
        call.app.desktop->restart(program, previous);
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
