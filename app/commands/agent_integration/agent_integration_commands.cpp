/*
 * Exposes the agent-integration controller as named commands. Each handler checks its arguments
 * first, then fetches the controller from the app and turns its answer into Json. The commands
 * that change stored entries share change_then_status, so the interface gets the fresh status back
 * from the same call.
 */
#include "commands/agent_integration/agent_integration_commands.h"

#include "command_interface/app.h"
#include "commands/agent_integration/agent_integration.h"

#include <array>

namespace lumvexa {

namespace {

// The pointer is borrowed from the app's shared pointer and is valid while the app keeps that
// controller. An app without one yields an error here rather than a null pointer.
Result<AgentIntegrationController*> controller(CommandCall const& call)
{
    if (!call.app.agent_integration)
        return error("Agent integration is not available.");
    return call.app.agent_integration.get();
}

Result<Json> get_agent_integration_status(CommandCall const& call)
{
    return TRY(controller(call))->status();
}

// The argument is read for its check alone, so a wrong type is reported before the refusal; a
// valid true or false is refused alike.
Result<Json> set_agent_integration_enabled(CommandCall const& call)
{
    (void)call.args.required<bool>("enabled");
    return error("This build uses lumvexa-cli mcp --stdio instead of an in-app MCP server.");
}

Result<Json> create_agent_pairing(CommandCall const& call)
{
    auto const name = call.args.required<std::string>("name");
    return TRY(controller(call))->create_pairing(name);
}

// The changes answer the status built after the lock was released.
template<Result<void> (AgentIntegrationController::*change)(std::string const&)>
Result<Json> change_then_status(CommandCall const& call, std::string_view key)
{
    auto const argument = call.args.required<std::string>(key);
    auto* agents = TRY(controller(call));
    // A failed change returns its error here, so a status in the answer means the change was made
    // and saved.
    TRY((agents->*change)(argument));
    return agents->status();
}

Result<Json> revoke_paired_agent(CommandCall const& call)
{
    return change_then_status<&AgentIntegrationController::revoke>(call, "id");
}

Result<Json> authorize_agent_directory(CommandCall const& call)
{
    return change_then_status<&AgentIntegrationController::authorize_directory>(call, "path");
}

Result<Json> remove_agent_authorized_directory(CommandCall const& call)
{
    return change_then_status<&AgentIntegrationController::remove_directory>(call, "path");
}

// Static storage keeps the span returned below valid for the life of the program.
constexpr std::array COMMANDS {
    CommandSpec { "get_agent_integration_status", Runs::InCall, get_agent_integration_status },
    CommandSpec { "set_agent_integration_enabled", Runs::InCall, set_agent_integration_enabled },
    CommandSpec { "create_agent_pairing", Runs::InCall, create_agent_pairing },
    CommandSpec { "revoke_paired_agent", Runs::InCall, revoke_paired_agent },
    CommandSpec { "authorize_agent_directory", Runs::InCall, authorize_agent_directory },
    CommandSpec { "remove_agent_authorized_directory", Runs::InCall, remove_agent_authorized_directory },
};

} // namespace

std::span<CommandSpec const> agent_integration_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
