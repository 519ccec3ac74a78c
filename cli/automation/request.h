#pragma once

// The automation request: what one command asks the application to do, and its request file text.

#include "automation/expected.h"
#include "automation/request_values.h"
#include "commands/commands.h"

#include <string>
#include <string_view>

namespace lumvexa::cli {

struct AutomationRequest {
    AutomationOptions options;
    RequestBody body;
};

[[nodiscard]] inline CommandEntry const& command_of(AutomationRequest const& request)
{
    return COMMANDS[request.body.index()];
}

[[nodiscard]] inline std::string_view command_word(AutomationRequest const& request)
{
    return command_of(request).word;
}

// The largest request file the application reads; the tool writes none larger.
inline constexpr size_t MAX_REQUEST_FILE_BYTES = size_t(1) << 20;

// The request file's text: pretty JSON, "command", the options ("ack_path" only when present),
// then the command's own members. Fails with the writer's description.
Expected<std::string, std::string> request_text(AutomationRequest const& request);

} // namespace lumvexa::cli
