// Feeds arbitrary lines to the MCP server's message handling. Tool calls that parse are answered by
// a stand-in executor, so nothing is written or started.

#include "automation/execute.h"
#include "mcp_stdio/server.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace lumvexa::cli;
    static McpServer const server("/tmp", [](AutomationRequest const& request) -> Expected<AutomationResult, CliError> {
        if (!request_text(request))
            __builtin_trap();
        return submitted_result(request, "/tmp/1-x.json");
    });
    std::string_view const line(reinterpret_cast<char const*>(data), size);
    if (!is_valid_utf8(line) || line.find('\n') != std::string_view::npos)
        return 0; // the loop ends the server on such input before handling it
    if (auto response = server.handle_line(line)) {
        if (!is_valid_utf8(*response) || response->find('\n') != std::string::npos)
            __builtin_trap(); // one UTF-8 line per response
    }
    return 0;
}
