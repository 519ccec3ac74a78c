#pragma once

// Runs one command body the way the dispatcher does, in the calling thread.

#include "command_interface/app.h"
#include "shell/dispatch.h"

#include <stdexcept>

namespace lumvexa::testing {

inline Result<Json> run_command(App& app, std::string_view name, Json const& arguments)
{
    CommandSpec const* command = find_command(name);
    if (!command)
        throw std::logic_error("no command " + std::string(name));
    try {
        Args const args(command->name, arguments);
        return command->body(CommandCall { app, "main", args });
    } catch (ArgumentError const& e) {
        return error(e.message);
    }
}

inline Result<Json> run_command(std::string_view name, Json const& arguments)
{
    App app;
    return run_command(app, name, arguments);
}

} // namespace lumvexa::testing
