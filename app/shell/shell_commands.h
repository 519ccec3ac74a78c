#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// Commands owned by the shell itself.
[[nodiscard]] std::span<CommandSpec const> shell_commands();

} // namespace lumvexa
