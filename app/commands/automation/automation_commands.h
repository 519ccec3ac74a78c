#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// take_pending_automation_requests and complete_automation_request.
[[nodiscard]] std::span<CommandSpec const> automation_commands();

} // namespace lumvexa
