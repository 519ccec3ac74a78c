#pragma once

// Calls one command through the dispatcher, as the bridge does, and waits for its answer.
// For the application's tests only (links the core library).

#include "command_interface/app.h"
#include "shell/dispatch.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace lumvexa::testing {

inline Result<Json> call_command(App& app, std::string_view name, Json args = Json::object())
{
    std::optional<Result<Json>> answer;
    Reply reply([&](Result<Json> result) { answer = std::move(result); });
    if (!dispatch_command(app, name, std::move(args), "main", reply))
        throw std::logic_error("no command " + std::string(name));
    if (!answer)
        throw std::logic_error("command answered later; tests call without a pool");
    return std::move(*answer);
}

// Without an App of its own: for commands that use no shared state.
inline Result<Json> call_command(std::string_view name, Json args = Json::object())
{
    App app;
    return call_command(app, name, std::move(args));
}

} // namespace lumvexa::testing
