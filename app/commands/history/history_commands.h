#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// get_history, add_history, clear_history, get_folder_position, set_folder_position, set_last_image.
[[nodiscard]] std::span<CommandSpec const> history_commands();

} // namespace lumvexa
