#include "commands/update/update_commands.h"

#include "commands/update/update_channel.h"

namespace lumvexa {

namespace {

Result<Json> get_update_channel_info(CommandCall const&)
{
    return update_channel_info_json(update_channel_info());
}

// This build's channel ("dev") offers no in-app updates: null at once, with no request and no
// cache access. The locale is decoded for its argument error only.
Result<Json> check_for_update(CommandCall const& call)
{
    (void)call.args.optional<std::string>("locale");
    return Json(nullptr);
}

constexpr CommandSpec COMMANDS[] = {
    { "get_update_channel_info", Runs::InCall, get_update_channel_info },
    { "check_for_update", Runs::AsyncTask, check_for_update },
};

} // namespace

std::span<CommandSpec const> update_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
