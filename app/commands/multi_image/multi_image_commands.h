#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// load_local_multi_image.
[[nodiscard]] std::span<CommandSpec const> multi_image_commands();

} // namespace lumvexa
