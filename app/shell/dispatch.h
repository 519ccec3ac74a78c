#pragma once

// The application's commands and the dispatcher over them.

#include "command_interface/dispatcher.h"

#include <span>
#include <string>
#include <string_view>

namespace lumvexa {

// Every command of the application, one entry per name.
[[nodiscard]] std::span<CommandSpec const> command_table();

// Finds a command of the application by its exact name (byte for byte). Allocates nothing.
[[nodiscard]] CommandSpec const* find_command(std::string_view name);

// Runs one call of the page against the application's commands: see Dispatcher::dispatch.
bool dispatch_command(App& app, std::string_view name, Json args, std::string window_label, Reply& reply);

} // namespace lumvexa
