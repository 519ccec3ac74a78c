#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// The six auto-pin commands: the status, the switch, pause and its toggle, the shortcut and the
// position; each answers the status.
[[nodiscard]] std::span<CommandSpec const> clipboard_auto_pin_commands();

} // namespace lumvexa
