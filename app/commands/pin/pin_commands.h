#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// The pin commands: sessions and snapshots, the pin and controls windows, the pointer watch.
[[nodiscard]] std::span<CommandSpec const> pin_commands();

} // namespace lumvexa
