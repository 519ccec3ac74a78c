#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// get_clipboard_auto_pin_status.
[[nodiscard]] std::span<CommandSpec const> clipboard_auto_pin_commands();

} // namespace lumvexa
