#pragma once

#include "shell/command.h"

#include <span>

namespace lumvexa {

// get_metadata and get_file_identity.
[[nodiscard]] std::span<CommandSpec const> metadata_commands();

} // namespace lumvexa
