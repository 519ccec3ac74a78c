#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// get_update_channel_info, check_for_update and install_update.
[[nodiscard]] std::span<CommandSpec const> update_commands();

} // namespace lumvexa
