#pragma once

// Turning an argument list (typed, or built by an MCP tool call) into an automation request: the
// global options and the command word, then the command's own parser. Reports only the first
// fault; nothing is printed, written or started.

#include "automation/option_readers.h"
#include "automation/request.h"

namespace lumvexa::cli {

Parsed<AutomationRequest> parse_cli_arguments(CliInvocation& invocation);

} // namespace lumvexa::cli
