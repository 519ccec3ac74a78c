#pragma once

#include "core/json.h"
#include "shell/command.h"
#include "shell/reply.h"

#include <span>
#include <string>
#include <string_view>

namespace lumvexa {

// Every command of the application, one entry per name.
[[nodiscard]] std::span<CommandSpec const> command_table();

// Finds a command by its exact name (byte for byte). Allocates nothing.
[[nodiscard]] CommandSpec const* find_command(std::string_view name);

// Runs one call of the page. Returns false, leaving `reply` untouched, when `name` is no command;
// the bridge then answers "Command <name> not found". Otherwise the call is answered exactly once:
// now for "in the call" commands (main thread), later from the worker pool for the others.
bool dispatch_command(App& app, std::string_view name, Json args, std::string window_label, Reply& reply);

// The text the bridge answers for an unknown command.
[[nodiscard]] std::string command_not_found_text(std::string_view name);

} // namespace lumvexa
