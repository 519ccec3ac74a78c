#pragma once

// The MCP stdio server: newline-delimited JSON-RPC 2.0 on two file descriptors.

#include "mcp_stdio/tools.h"

#include <optional>
#include <string>

namespace lumvexa::cli {

class McpServer {
public:
    McpServer(std::string base_dir, RequestExecutor execute);

    // The response to one line (its terminator removed), without line feed; nothing for blank
    // lines and notifications.
    [[nodiscard]] std::optional<std::string> handle_line(std::string_view line) const;

private:
    [[nodiscard]] Json tools_call(Json const& params, Json& error) const;

    std::string m_base_dir;
    RequestExecutor m_execute;
};

// Longer lines are answered with a parse error without being kept in memory.
inline constexpr size_t MAX_MCP_LINE_BYTES = size_t(64) << 20;

// Serves lines from `in_fd` until its end, answering on `out_fd`; relative paths resolve against
// the working directory at start. Fails on a read or write error or on a line that is not UTF-8.
Expected<Done, std::string> run_mcp_server(int in_fd, int out_fd);

} // namespace lumvexa::cli
