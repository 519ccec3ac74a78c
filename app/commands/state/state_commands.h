#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// load_app_state and save_app_state.
[[nodiscard]] std::span<CommandSpec const> state_commands();

} // namespace lumvexa
