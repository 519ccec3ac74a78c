/*
 * Reads JSON-RPC lines from a descriptor, answers them one at a time and writes each answer before
 * taking the next line. run_mcp_server owns the buffering and the limits on a line; handle_line
 * turns one line into at most one response; tools_call hands tool requests to the executor given
 * at construction. Apart from its base directory and executor the server keeps no state, so
 * requests need no initialize first. Bad requests are answered and the loop goes on, while I/O
 * errors and broken UTF-8 end it.
 */
#include "mcp_stdio/server.h"

#include "automation/execute.h"
#include "automation/system.h"
#include "cli.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace lumvexa::cli {

namespace {

// Sent in answer to initialize whatever version the client names, since its params are not read.
constexpr std::string_view PROTOCOL_VERSION = "2025-06-18";

Json error_object(int code, std::string message)
{
    return Json { { "code", code }, { "message", std::move(message) } };
}

Json initialize_result()
{
    return Json {
        { "capabilities", { { "tools", { { "listChanged", false } } } } },
        { "protocolVersion", PROTOCOL_VERSION },
        { "serverInfo", { { "description", "Local visual workspace automation for Lumvexa" }, { "name", "lumvexa" }, { "version", TOOL_VERSION } } },
    };
}

// Decodes the code point at `i` of valid UTF-8 and moves past it.
char32_t next_code_point(std::string_view text, size_t& i)
{
    auto const byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char const lead = byte(i);
    // The lead byte alone gives the length, which is why the text must already be valid UTF-8:
    // nothing here checks that the following bytes exist.
    size_t const length = lead < 0x80 ? 1 : lead < 0xE0 ? 2
        : lead < 0xF0                                   ? 3
                                                        : 4;
    // Keeps the payload bits of the lead byte. For E2 80 A8 the length is 3, the mask 0xFF >> 4 is
    // 0x0F and leaves 2; the loop then adds six bits per byte, giving 0x80 and then 0x2028.
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (byte(i + k) & 0x3F);
    i += length;
    return code;
}

bool is_unicode_whitespace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// True when the (valid UTF-8) line holds only white space.
bool is_blank(std::string_view line)
{
    // The loop has no step of its own because next_code_point advances i; an empty line never
    // enters it and counts as blank.
    for (size_t i = 0; i < line.size();) {
        if (!is_unicode_whitespace(next_code_point(line, i)))
            return false;
    }
    return true;
}

std::string write_response(Json const& response)
{
    auto text = write_json(response, Layout::Compact);
    if (text)
        return std::move(text).value();
    // Every string reaching a response was read or built as UTF-8; this is a last resort only.
    Json fallback = { { "error", error_object(-32603, "Internal error: " + text.error()) }, { "id", nullptr }, { "jsonrpc", "2.0" } };
    return write_json(fallback, Layout::Compact).value();
}

std::string parse_error_response(std::string const& reason)
{
    return write_response({ { "error", error_object(-32700, "Parse error: " + reason) }, { "id", nullptr }, { "jsonrpc", "2.0" } });
}

} // namespace

McpServer::McpServer(std::string base_dir, RequestExecutor execute)
    : m_base_dir(std::move(base_dir))
    , m_execute(std::move(execute))
{
}

std::optional<std::string> McpServer::handle_line(std::string_view line) const
{
    // The UTF-8 test must come first, because is_blank decodes without bounds checks and a cut-off
    // sequence would make it read past the end.
    if (is_valid_utf8(line) && is_blank(line))
        return std::nullopt;
    auto parsed = parse_json(line);
    if (!parsed)
        return parse_error_response(parsed.error());
    Json const& request = parsed.value();
    // An id of null still counts as present and gets an answer. The test also guards the read of
    // request["id"] below, as a const object cannot supply a missing key.
    if (!request.is_object() || !request.contains("id"))
        return std::nullopt; // notifications, batches and other values get no answer
    Json response = { { "id", request["id"] }, { "jsonrpc", "2.0" } };
    auto const method_member = request.find("method");
    std::string const method = method_member != request.end() && method_member->is_string() ? method_member->get<std::string>() : "";

    if (method == "initialize") {
        response["result"] = initialize_result();
    } else if (method == "ping") {
        response["result"] = Json::object();
    } else if (method == "tools/list") {
        response["result"] = Json { { "tools", build_mcp_tool_list() } };
    } else if (method == "tools/call") {
        auto const params = request.find("params");
        Json error;
        // error stays null unless the params are malformed. A tool that fails is still a result,
        // marked by isError, so the client can tell a failed tool from a bad call.
        Json result = tools_call(params != request.end() ? *params : Json(), error);
        if (error.is_null())
            response["result"] = std::move(result);
        else
            response["error"] = std::move(error);
    } else {
        response["error"] = error_object(-32601, "Method not found: " + method);
    }
    return write_response(response);
}

// Checks the shape of the params, runs the tool and wraps its outcome. On malformed params it
// fills error and returns a null value that the caller ignores.
Json McpServer::tools_call(Json const& params, Json& error) const
{
    auto const invalid = [&] {
        error = error_object(-32602, "tools/call requires a tool name and arguments.");
        return Json();
    };
    if (!params.is_object() || params.empty())
        return invalid();
    auto const name = params.find("name");
    if (name == params.end() || !name->is_string())
        return invalid();
    // An absent "arguments" is an empty one, as MCP clients send for tools without arguments.
    auto const arguments = params.find("arguments");
    if (arguments != params.end() && !arguments->is_object())
        return invalid();
    Json const empty = Json::object();

    AutomationResult const result = call_mcp_tool(name->get_ref<std::string const&>(),
        arguments != params.end() ? *arguments : empty, m_base_dir, m_execute);
    // The outcome is sent twice, as JSON text and as a structured value; if the text cannot be
    // produced, the plain message stands in for it.
    auto text = automation_result_json(result);
    return Json {
        { "content", Json::array({ Json { { "text", text ? std::move(text).value() : result.message }, { "type", "text" } } }) },
        { "isError", !result.ok },
        { "structuredContent", automation_result_value(result) },
    };
}

Expected<Done, std::string> run_mcp_server(int in_fd, int out_fd)
{
    McpServer const server(base_directory(), [](AutomationRequest const& request) { return execute_automation_request(request); });
    std::string pending; // bytes read; lines before `begin` are done
    size_t begin = 0;
    size_t scanned = 0; // no line feed before this offset
    bool at_end = false;
    bool overlong = false; // the current line passed MAX_MCP_LINE_BYTES; its bytes are dropped
    char buffer[65536];
    while (true) {
        // Starts at scanned so that a long line arriving in many reads is not searched again from
        // its beginning. With "ab\ncd" pending, the line ab sets begin and scanned to 3; the next
        // search finds nothing, and cd moves to the front with scanned at 2.
        size_t const newline = pending.find('\n', scanned);
        if (newline == std::string::npos && !at_end) {
            // Handled lines are dropped only when more input is needed, so a buffer full of short
            // lines is served without shifting bytes after each one.
            pending.erase(0, begin);
            begin = 0;
            // Drops the bytes but remembers the fact in overlong. This can happen repeatedly
            // within one line, which still gets a single error once its end arrives.
            if (pending.size() > MAX_MCP_LINE_BYTES) {
                overlong = true;
                pending.clear();
            }
            scanned = pending.size();
            ssize_t const count = ::read(in_fd, buffer, sizeof buffer);
            if (count < 0) {
                // Retrying is harmless, as the buffer has already been compacted and begin is 0.
                if (errno == EINTR)
                    continue;
                if (errno != EBADF) // a closed descriptor reads as the end of input
                    return system_error_text(errno);
            }
            // End of input does not return at once: the next pass still serves a last line that
            // has no line feed.
            if (count <= 0)
                at_end = true;
            else
                pending.append(buffer, static_cast<size_t>(count));
            continue;
        }
        // The overlong test matters when the input ends just after an oversized line was cleared:
        // nothing is pending, yet its error is still owed.
        if (newline == std::string::npos && begin == pending.size() && !overlong)
            return Done {};
        size_t const end = newline == std::string::npos ? pending.size() : newline;
        // The flag covers lines already cleared; the length test catches one whose line feed came
        // in the same read that took it past the limit. This precedes the UTF-8 check, so an
        // oversized line is answered whatever its bytes.
        if (std::exchange(overlong, false) || end - begin > MAX_MCP_LINE_BYTES) {
            auto response = parse_error_response("line longer than " + std::to_string(MAX_MCP_LINE_BYTES) + " bytes");
            response.push_back('\n');
            TRY(write_all(out_fd, response));
            begin = scanned = newline == std::string::npos ? pending.size() : newline + 1;
            continue;
        }
        std::string_view line(pending.data() + begin, end - begin);
        // The view points into pending, which must stay unchanged until the line has been handled.
        if (newline != std::string::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        if (!is_valid_utf8(line))
            return std::string("stream did not contain valid UTF-8");
        if (auto response = server.handle_line(line)) {
            response->push_back('\n');
            TRY(write_all(out_fd, *response));
        }
        begin = scanned = newline == std::string::npos ? pending.size() : newline + 1;
    }
}

} // namespace lumvexa::cli
