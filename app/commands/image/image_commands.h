#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// get_thumbnail_path, get_thumbnail_data_url and save_image_transform.
[[nodiscard]] std::span<CommandSpec const> image_commands();

} // namespace lumvexa
