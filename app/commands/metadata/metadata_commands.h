#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// get_metadata and get_file_identity.
[[nodiscard]] std::span<CommandSpec const> metadata_commands();

} // namespace lumvexa
