#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// get_agent_integration_status, set_agent_integration_enabled, create_agent_pairing,
// revoke_paired_agent, authorize_agent_directory and remove_agent_authorized_directory.
[[nodiscard]] std::span<CommandSpec const> agent_integration_commands();

} // namespace lumvexa
