#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// scan_folder, scan_compare_folder, scan_tree_children and get_parent_folder.
[[nodiscard]] std::span<CommandSpec const> scanner_commands();

} // namespace lumvexa
