#include "commands/state/state_commands.h"

#include "command_interface/app.h"
#include "commands/state/app_state.h"

namespace lumvexa {

namespace {

// Answers the record as an object of all its keys.
Result<Json> load_app_state(CommandCall const&)
{
    auto const state = TRY(load_app_state_locked());
    return Json(app_state_to_json(state));
}

// Stores the record given under `state`, the auto-pin settings excepted, and reports a changed
// language setting; a failed write answers its error text.
Result<Json> save_app_state(CommandCall const& call)
{
    auto state = app_state_from_json(call.args.required<Json>("state"));
    if (!state)
        call.args.fail("state", state.error());
    auto const replaced = TRY(save_app_state_keeping_auto_pin(*state));
    if (replaced.language_mode != state->language_mode && call.app.language_setting_changed)
        call.app.language_setting_changed(call.app);
    return Json(nullptr);
}

constexpr CommandSpec COMMANDS[] = {
    { "load_app_state", Runs::AsyncTask, load_app_state },
    { "save_app_state", Runs::AsyncTask, save_app_state },
};

} // namespace

std::span<CommandSpec const> state_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
