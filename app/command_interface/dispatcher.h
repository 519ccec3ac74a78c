#pragma once

#include "command_interface/command.h"
#include "command_interface/reply.h"
#include "core/json.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

// Runs the page's calls against a table of commands, one entry per name.
class Dispatcher {
public:
    explicit Dispatcher(std::span<CommandSpec const> table);

    // Finds a command by its exact name (byte for byte). Allocates nothing.
    [[nodiscard]] CommandSpec const* find(std::string_view name) const;

    // Runs one call. Returns false, leaving `reply` untouched, when `name` is no command; the
    // bridge then answers "Command <name> not found". Otherwise the call is answered exactly once:
    // now for "in the call" commands (main thread), later from the worker pool for the others.
    bool dispatch(App& app, std::string_view name, Json args, std::string window_label, Reply& reply) const;

private:
    std::vector<CommandSpec> m_sorted;
};

// The text the bridge answers for an unknown command.
[[nodiscard]] std::string command_not_found_text(std::string_view name);

} // namespace lumvexa
