#pragma once

// The MCP tools: their catalogue, and a tool call turned into the command line a person would type.

#include "automation/request.h"
#include "automation/result.h"

#include <functional>
#include <string>

namespace lumvexa::cli {

// Runs a parsed request (execute_automation_request, or a stand-in in tests).
using RequestExecutor = std::function<Expected<AutomationResult, CliError>(AutomationRequest const&)>;

// The tool descriptors, one for each command, in the commands' order.
[[nodiscard]] Json build_mcp_tool_list();

[[nodiscard]] Json mcp_tool_descriptor(std::string_view name, std::string_view description, Json input_schema);

// Maps the arguments onto the command's options, parses them like a command line and runs the
// request. Every fault is a failed result.
[[nodiscard]] AutomationResult call_mcp_tool(std::string_view name, Json const& arguments, std::string const& base_dir,
    RequestExecutor const& execute);

} // namespace lumvexa::cli
