#include "mcp_stdio/server.h"

#include "automation/execute.h"

#include "test_support/run_process.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa::cli {
namespace {

using lumvexa::testing::run_process;
using lumvexa::testing::TempDir;
using lumvexa::testing::write_text;

// The initialize response is compared as text, so key order and spacing count as much as the
// values. A change to the server's description, version or protocol version has to be repeated
// here.
constexpr std::string_view INITIALIZE_RESULT = R"({"capabilities":{"tools":{"listChanged":false}},"protocolVersion":"2025-06-18","serverInfo":{"description":"Local visual workspace automation for Lumvexa","name":"lumvexa","version":"1.3.1"}})";

// Answers every request as submitted, and remembers the request text.
struct FakeExecutor {
    // Shared, because the executor is handed to the server while the test keeps reading the list.
    // Every copy of the executor appends to this one vector.
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    RequestExecutor executor()
    {
        // Captures the pointer itself and not the enclosing object, so the executor keeps the list
        // alive on its own.
        return [seen = seen](AutomationRequest const& request) -> Expected<AutomationResult, CliError> {
            seen->push_back(request_text(request).value());
            return submitted_result(request, "/r/1-x.json");
        };
    }
};

class McpLines : public ::testing::Test {
protected:
    std::optional<std::string> answer(std::string_view line) { return m_server.handle_line(line); }

    FakeExecutor m_fake;
    TempDir m_dir;
    // Has to stay declared after the folder and the fake: members are initialised in declaration
    // order, and this one is built from both. GoogleTest makes a new fixture for each test, so
    // each starts with an empty request list.
    McpServer m_server { m_dir.path().string(), m_fake.executor() };
};

TEST_F(McpLines, MethodsAndIds)
{
    // Each row is an input line and its exact answer, or nullopt for silence. What decides is
    // whether an "id" is present, not its value: a null, array or object id is answered and
    // echoed, while a request without one gets nothing, even for a known method. An object id
    // comes back with sorted keys, so z,a turns into a,z. The asked protocol version 1999-01-01 is
    // answered with the server's own. A batch array, a bare number and blank lines are silent, and
    // a lone form feed or no-break space counts as blank.
    std::pair<std::string, std::optional<std::string>> const rows[] = {
        { R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})",
            R"({"id":1,"jsonrpc":"2.0","result":)" + std::string(INITIALIZE_RESULT) + "}" },
        { R"({"jsonrpc":"2.0","id":"a","method":"ping"})", R"({"id":"a","jsonrpc":"2.0","result":{}})" },
        { R"({"id":0,"method":"ping"})", R"({"id":0,"jsonrpc":"2.0","result":{}})" },
        { R"({"id":null,"method":"ping","jsonrpc":"1.0"})", R"({"id":null,"jsonrpc":"2.0","result":{}})" },
        { R"({"id":[1,2],"method":"ping"})", R"({"id":[1,2],"jsonrpc":"2.0","result":{}})" },
        { R"({"id":{"z":1,"a":2.5},"method":"ping"})", R"({"id":{"a":2.5,"z":1},"jsonrpc":"2.0","result":{}})" },
        { R"({"id":-7,"method":"notifications/initialized"})", R"({"error":{"code":-32601,"message":"Method not found: notifications/initialized"},"id":-7,"jsonrpc":"2.0"})" },
        { R"({"id":5})", R"({"error":{"code":-32601,"message":"Method not found: "},"id":5,"jsonrpc":"2.0"})" },
        { R"({"id":5,"method":"PING"})", R"({"error":{"code":-32601,"message":"Method not found: PING"},"id":5,"jsonrpc":"2.0"})" },
        { R"({"method":"ping"})", std::nullopt },
        { R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt },
        { R"([{"id":1,"method":"ping"}])", std::nullopt },
        { "{}", std::nullopt },
        { "42", std::nullopt },
        { "", std::nullopt },
        { " \t ", std::nullopt },
        { "\f", std::nullopt },
        { "\xC2\xA0", std::nullopt },
    };
    for (auto const& [line, expected] : rows) {
        SCOPED_TRACE(line);
        EXPECT_EQ(answer(line), expected);
    }
}

TEST_F(McpLines, ParseErrors)
{
    // The no-break space that made a blank line above is an error in front of JSON, since JSON's
    // own whitespace doesn't include it. The first input holds two complete requests on one line,
    // and neither is served.
    for (std::string const line : { R"({"id":1,"method":"ping"} {"id":2,"method":"ping"})", "\xC2\xA0{\"id\":1,\"method\":\"ping\"}", "{", "nul" }) {
        SCOPED_TRACE(line);
        auto const response = answer(line);
        // Stops the test here on silence, because the checks below dereference the optional.
        ASSERT_TRUE(response);
        // Only the start and the end are fixed, which leaves the parser's own wording free. The id
        // is null even where the faulty line contained a readable one.
        EXPECT_TRUE(response->starts_with(R"({"error":{"code":-32700,"message":"Parse error: )")) << *response;
        EXPECT_TRUE(response->ends_with(R"(},"id":null,"jsonrpc":"2.0"})")) << *response;
    }
}

TEST_F(McpLines, ToolsList)
{
    // A cursor changes nothing: the list is given whole, without paging.
    auto const first = answer(R"({"id":1,"method":"tools/list","params":{"cursor":"x"}})");
    EXPECT_EQ(first, answer(R"({"id":1,"method":"tools/list"})"));
    // Plain auto copies the array, so it outlives the temporary document it is taken from.
    auto const tools = Json::parse(*first)["result"]["tools"];
    ASSERT_EQ(tools.size(), 7u);
    std::vector<std::string> names;
    for (auto const& tool : tools)
        names.push_back(tool["name"]);
    // The order is that of the COMMANDS table, which build_mcp_tool_list walks from front to back.
    EXPECT_EQ(names, (std::vector<std::string> { "lumvexa_show", "lumvexa_compare", "lumvexa_pin", "lumvexa_board", "lumvexa_dir_compare", "lumvexa_snapshot", "lumvexa_clipboard_watch" }));
    // The last descriptor is compared whole, up to the end of the response. Its properties show
    // that the common arguments, such as "wait" and "label", are accepted by calls but not
    // published.
    EXPECT_TRUE(first->ends_with(R"({"description":"Control the user-authorized clipboard auto-pin feature.","inputSchema":{"properties":{"action":{"enum":["on","off","pause","resume","toggle","configure"],"type":"string"},"position":{"type":"string"},"shortcut":{"type":"string"}},"required":["action"],"type":"object"},"name":"lumvexa_clipboard_watch"}]}})"));
    // The same kind of bound is written as "maxItems" for a list and as "maximum" for an integer.
    EXPECT_NE(first->find(R"("images":{"items":{"type":"string"},"maxItems":9,"type":"array"},"limit":{"maximum":9,"minimum":1,"type":"integer"})"), std::string::npos);
    EXPECT_NE(first->find(R"("a":{"type":"string"},"b":{"type":"string"},"board":{"type":"boolean"})"), std::string::npos);
    // A limit without an upper bound publishes only its minimum.
    EXPECT_NE(first->find(R"("limit":{"minimum":1,"type":"integer"},"mode":{"type":"string"})"), std::string::npos);
    for (auto const& tool : tools) {
        // The other four tools must lack the "required" key altogether; an empty array would fail
        // this check too.
        bool const has_required = tool["name"] == "lumvexa_compare" || tool["name"] == "lumvexa_dir_compare" || tool["name"] == "lumvexa_clipboard_watch";
        EXPECT_EQ(tool["inputSchema"].contains("required"), has_required) << tool["name"];
    }
}

TEST_F(McpLines, ToolsCallParams)
{
    std::string const invalid = R"({"error":{"code":-32602,"message":"tools/call requires a tool name and arguments."},"id":3,"jsonrpc":"2.0"})";
    // Each text is spliced into the request after the method: no params, empty params, params that
    // are an array, a missing name, a name that is a number, and arguments that are an array. All
    // get the same error, so a caller can't tell them apart by the message.
    for (char const* params : { "", R"(,"params":{})", R"(,"params":[1])", R"(,"params":{"arguments":{}})", R"(,"params":{"name":5,"arguments":{}})",
             R"(,"params":{"name":"lumvexa_show","arguments":[]})" }) {
        SCOPED_TRACE(params);
        EXPECT_EQ(answer(std::string(R"({"id":3,"method":"tools/call")") + params + "}"), invalid);
    }
    // Well formed apart from the missing id, so silence alone wouldn't prove that the tool stayed
    // unrun. The next check does.
    EXPECT_EQ(answer(R"({"method":"tools/call","params":{"name":"lumvexa_snapshot","arguments":{}}})"), std::nullopt);
    EXPECT_TRUE(m_fake.seen->empty()) << "a notification runs no tool";

    // Without "arguments" the call runs with none.
    auto const response = Json::parse(*answer(R"({"id":4,"method":"tools/call","params":{"name":"lumvexa_snapshot"}})"));
    EXPECT_EQ(response["result"]["isError"], false);
    EXPECT_EQ(m_fake.seen->size(), 1u);
}

TEST_F(McpLines, ToolsCallResultShape)
{
    // The content is no picture, and the call below still succeeds: nothing on this path decodes
    // the image.
    write_text(m_dir / "a.png", "x");
    // Also carries "_meta", which must not disturb the call, and "wait", which is accepted
    // although no schema lists it.
    auto const line = answer(R"({"id":9,"method":"tools/call","params":{"name":"lumvexa_show","arguments":{"image":"a.png","wait":false},"_meta":{}}})");
    ASSERT_TRUE(line);
    auto const response = Json::parse(*line);
    auto const& result = response["result"];
    EXPECT_EQ(result["isError"], false);
    EXPECT_EQ(result["content"].size(), 1u);
    EXPECT_EQ(result["content"][0]["type"], "text");
    // The result is given twice. The text is indented JSON in the result's own field order,
    // starting with "ok", while structuredContent is compact with sorted keys, starting with
    // "artifacts".
    auto const text = result["content"][0]["text"].get<std::string>();
    EXPECT_TRUE(text.starts_with("{\n  \"ok\": true,\n  \"command\": \"show\",\n  \"workspace\": \"free-compare\",")) << text;
    EXPECT_EQ(result["structuredContent"]["message"], "Opened Lumvexa Free Compare for a.png.");
    EXPECT_NE(line->find(R"("structuredContent":{"artifacts":[],"command":"show","error_code":null,"message")"), std::string::npos) << *line;
    ASSERT_EQ(m_fake.seen->size(), 1u);
    // "json" comes from the --json word that call_mcp_tool puts in front of every command, and
    // "wait" from the false argument, which turns into --no-wait.
    EXPECT_NE(m_fake.seen->front().find("\"json\": true,\n  \"wait\": false"), std::string::npos) << m_fake.seen->front();
    EXPECT_NE(m_fake.seen->front().find("\"image\": \"" + (m_dir / "a.png").string() + "\""), std::string::npos) << "relative to the server's folder";
}

// One refused call. The command column tells which stage refused it: a hyphenated tool name such
// as "lumvexa-show" means the argument reader or the tool lookup, while a bare command word such
// as "show" means the command-line parser that runs after them.
struct ToolCase {
    char const* tool;
    char const* arguments;
    char const* command;
    char const* error_code; // nullptr: the call ran
    char const* message;
};

TEST_F(McpLines, ToolArgumentsMapOntoTheCommandLine)
{
    write_text(m_dir / "a.png", "x");
    // Some rows depend on how arguments turn into words. An image named "--x" yields --image --x,
    // and the parser takes the second word for an option, hence the missing value. A false
    // "clipboard" adds no word, so no source is left. A limit of 2.5 passes the reader, which
    // accepts numbers of either kind, and is refused by the parser. "configure" adds no option of
    // its own, so alone it leaves nothing to do. With both "opacity" and "image" wrong, only the
    // first in the tool's own argument order is reported.
    ToolCase const cases[] = {
        { "lumvexa_show", "{}", "show", "invalid_arguments", "Pass exactly one of --image or --folder." },
        { "lumvexa_show", R"({"image":5})", "lumvexa-show", "invalid_arguments", "image must be a string." },
        { "lumvexa_show", R"({"image":null})", "lumvexa-show", "invalid_arguments", "image must be a string." },
        { "lumvexa_show", R"({"image":"--x"})", "show", "missing_value", "--image requires a value." },
        { "lumvexa_show", R"({"image":"a.png","zoom":"big"})", "lumvexa-show", "invalid_arguments", "zoom must be a number." },
        { "lumvexa_compare", R"({"a":1,"b":"a.png"})", "lumvexa-compare", "invalid_arguments", "a is required." },
        { "lumvexa_compare", R"({"b":"a.png"})", "lumvexa-compare", "invalid_arguments", "a is required." },
        { "lumvexa_pin", R"({"opacity":"half","image":7})", "lumvexa-pin", "invalid_arguments", "image must be a string." },
        { "lumvexa_pin", R"({"clipboard":false})", "pin", "invalid_arguments", "Pass exactly one of --image, --clipboard, or --current." },
        { "lumvexa_board", R"({"images":"a.png"})", "lumvexa-board", "invalid_arguments", "images must be an array of paths." },
        { "lumvexa_board", R"({"images":["a.png",3]})", "lumvexa-board", "invalid_arguments", "images must contain only string paths." },
        { "lumvexa_board", R"({"images":[]})", "board", "missing_value", "--images requires at least one path." },
        { "lumvexa_board", R"({"images":["a.png"],"limit":2.5})", "board", "invalid_limit", "--limit must be an integer." },
        { "lumvexa_board", R"({"images":["a.png"],"limit":20})", "board", "invalid_limit", "--limit must be between 1 and 9." },
        { "lumvexa_board", R"({"images":["a.png","a.png","a.png","a.png","a.png","a.png","a.png","a.png","a.png","a.png"]})", "board", "too_many_images",
            "--images accepts at most 9 paths." },
        { "lumvexa_board", R"({"images":["a.png"],"sync_pan":"off"})", "lumvexa-board", "invalid_arguments", "sync_pan must be a boolean." },
        { "lumvexa_clipboard_watch", R"({"action":"configure"})", "clipboard-watch", "missing_argument",
            "Pass --on, --off, --pause, --resume, --toggle, --shortcut, or --position." },
        { "lumvexa_clipboard_watch", R"({"action":"Pause"})", "lumvexa-clipboard-watch", "invalid_arguments",
            "action must be on, off, pause, resume, toggle, or configure." },
        { "lumvexa_clipboard_watch", R"({"action":true})", "lumvexa-clipboard-watch", "invalid_arguments", "action is required." },
        { "lumvexa_clipboard_watch", R"({"action":"pause","wait":"no"})", "lumvexa-clipboard-watch", "invalid_arguments", "wait must be a boolean." },
        { "lumvexa_open", "{}", "lumvexa-open", "invalid_arguments", "Unknown Lumvexa tool: lumvexa_open" },
        { "lumvexa-show", "{}", "lumvexa-show", "invalid_arguments", "Unknown Lumvexa tool: lumvexa-show" },
        { "lumvexa_dir_compare", R"({"a_dir":".","b_dir":"a.png"})", "dir-compare", "path_not_found", "Directory path does not exist." },
        { "lumvexa_snapshot", R"({"pin_id":"p"})", "snapshot", "invalid_arguments", "--pin-id can only be used with --workspace pin." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        // Calls the function directly and not through handle_line, so the result's fields can be
        // compared without unpacking a response.
        auto const result = call_mcp_tool(c.tool, Json::parse(c.arguments), m_dir.path().string(), m_fake.executor());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.command, c.command);
        EXPECT_EQ(result.error_code, c.error_code);
        EXPECT_EQ(result.message, c.message);
    }
    EXPECT_TRUE(m_fake.seen->empty()) << "no faulty call reaches the execution";
}

TEST_F(McpLines, ToolCallsBuildTheSameRequestsAsTheCommandLine)
{
    write_text(m_dir / "a.png", "x");
    // These calls succeed, so the recorded requests show what the words were parsed into.
    std::pair<char const*, char const*> const calls[] = {
        { "lumvexa_show", R"({"image":"a.png","zoom":1,"view":"center","focus":false,"label":"L"})" },
        { "lumvexa_pin", R"({"current":true,"always_on_top":false,"opacity":0.5,"size":"420x300","clipboard":false})" },
        { "lumvexa_board", R"({"images":["a.png"],"limit":5,"sync_pan":false,"replace":true})" },
        { "lumvexa_clipboard_watch", R"({"action":"configure","shortcut":"Ctrl+Alt+A","wait":false})" },
    };
    for (auto const& [tool, arguments] : calls) {
        auto const result = call_mcp_tool(tool, Json::parse(arguments), m_dir.path().string(), m_fake.executor());
        EXPECT_TRUE(result.ok) << result.message;
    }
    // The lookups below index the list, so a wrong count must end the test first.
    ASSERT_EQ(m_fake.seen->size(), 4u);
    // Returns a copy of one field from the i-th recorded request, parsed anew at each call.
    auto const member = [&](size_t i, char const* key) { return Json::parse((*m_fake.seen)[i])[key]; };
    // The number went through text and back: 1 is written as a word for --zoom and read again by
    // the parser.
    EXPECT_EQ(member(0, "zoom"), 1.0);
    EXPECT_EQ(member(0, "focus"), false);
    EXPECT_EQ(member(0, "label"), "L");
    EXPECT_EQ(member(1, "always_on_top"), false);
    // A size given as "420x300" is split into numbers only by the parser; the argument reader
    // passes it on as plain text.
    EXPECT_EQ(member(1, "size"), Json::parse(R"({"width":420,"height":300})"));
    EXPECT_EQ(member(2, "limit"), 5);
    EXPECT_EQ(member(2, "sync_pan"), false);
    // The call gave "replace", and the request records this as the opposite field.
    EXPECT_EQ(member(2, "append"), false);
    // Since "configure" adds no word, the parser has arrived at this action from --shortcut alone.
    EXPECT_EQ(member(3, "action"), "configure");
    EXPECT_EQ(member(3, "shortcut"), "Ctrl+Alt+A");
    EXPECT_EQ(member(3, "wait"), false);
}

// The server as a program: framing of lines on real pipes.
TEST(McpProgram, Framing)
{
    TempDir dir;
    std::vector<std::string> const env { "LUMVEXA_CACHE_DIR=" + (dir / "cache").string(), std::string("LUMVEXA_APP_BIN=") + LUMVEXA_STAND_IN_BIN };
    // Seven lines, four answers. The CR LF ending of the first is accepted, the two blank lines
    // and the notification are silent, and the vertical tab makes its line a parse error. The last
    // line has no newline and must still be served when the input ends.
    std::string const input = "{\"id\":1,\"method\":\"ping\"}\r\n"
                              "\n"
                              "   \r\n"
                              "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
                              "{\"id\":2,\"method\":\"ping\"}\r\r\n" // a CR left inside is a JSON blank
                              "\v{\"id\":9,\"method\":\"ping\"}\n"
                              "{\"id\":3,\"method\":\"ping\"}";
    auto const served = run_process({ LUMVEXA_CLI_BIN, "mcp", "--stdio" }, input, env);
    EXPECT_EQ(served.status, 0);
    EXPECT_EQ(served.err, "");
    std::string const expected_start = "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                                       "{\"error\":{\"code\":-32700,\"message\":\"Parse error: ";
    EXPECT_TRUE(served.out.starts_with(expected_start)) << served.out;
    EXPECT_TRUE(served.out.ends_with("\"id\":null,\"jsonrpc\":\"2.0\"}\n{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{}}\n")) << served.out;
    // The parser's wording between the two compared parts is left open, so the count makes sure
    // that no further line hides there: two pings, one error, one ping.
    EXPECT_EQ(std::count(served.out.begin(), served.out.end(), '\n'), 4);

    // A byte that can't occur in UTF-8 ends the whole session, unlike malformed JSON, which is
    // answered. The first ping keeps its answer, and the second is never reached.
    auto const broken = run_process({ LUMVEXA_CLI_BIN, "mcp" }, "{\"id\":1,\"method\":\"ping\"}\n\xFF\n{\"id\":2,\"method\":\"ping\"}\n", env);
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(broken.err, "Lumvexa MCP server failed: stream did not contain valid UTF-8\n");

    // Input that ends at once is a normal end, not a failure.
    auto const empty = run_process({ LUMVEXA_CLI_BIN, "mcp" }, "", env);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
}

TEST(McpProgram, AnOverlongLineIsAParseErrorAndTheNextLineIsServed)
{
    TempDir dir;
    std::vector<std::string> const env { "LUMVEXA_CACHE_DIR=" + (dir / "cache").string(), std::string("LUMVEXA_APP_BIN=") + LUMVEXA_STAND_IN_BIN };
    // Valid JSON, but one byte over the cap.
    std::string const head = R"({"id":1,"method":"ping","pad":")";
    // The head is 31 bytes, so with a cap of 67108864 the padding is 67108832 bytes. The closing
    // quote and brace add 2, which gives 67108865 without the newline.
    std::string input = head + std::string(MAX_MCP_LINE_BYTES - head.size() - 1, 'x') + "\"}\n";
    input += R"({"id":2,"method":"ping"})"
             "\n";
    auto const served = run_process({ LUMVEXA_CLI_BIN, "mcp" }, input, env);
    EXPECT_EQ(served.status, 0);
    // The id is null although the long line has one, and the rest of that line must be consumed,
    // or its tail would be taken for a further request before the ping.
    EXPECT_EQ(served.out, "{\"error\":{\"code\":-32700,\"message\":\"Parse error: line longer than 67108864 bytes\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
                          "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

// The program serving a pin tool call, which the stand-in answers in `mode`, then a ping: the
// call's response and the lines after it.
struct PinThenPing {
    // Status, output and error text of the whole run, kept so that a failed check can print them.
    lumvexa::testing::ProcessOutput served;
    // Stays null when the program wrote no complete line.
    Json response;
    std::string after;
};

PinThenPing serve_pin_then_ping(std::string const& mode)
{
    TempDir dir;
    write_text(dir / "a.png", "x");
    std::vector<std::string> const env { "LUMVEXA_CACHE_DIR=" + (dir / "cache").string(), std::string("LUMVEXA_APP_BIN=") + LUMVEXA_STAND_IN_BIN,
        "LUMVEXA_STAND_IN_MODE=" + mode };
    // The image path is relative, so the folder that holds the file is passed to run_process as
    // well.
    std::string const input = R"({"id":1,"method":"tools/call","params":{"name":"lumvexa_pin","arguments":{"image":"a.png"}}})"
                              "\n"
                              R"({"id":2,"method":"ping"})"
                              "\n";
    PinThenPing out { run_process({ LUMVEXA_CLI_BIN, "mcp", "--stdio" }, input, env, dir.path()), Json(), "" };
    // An answer takes exactly one line, so the first newline separates the tool's response from
    // the ping's.
    auto const newline = out.served.out.find('\n');
    if (newline != std::string::npos) {
        // Noise in front of the answer would not parse as JSON and would throw here, which fails
        // the test.
        out.response = Json::parse(out.served.out.substr(0, newline));
        out.after = out.served.out.substr(newline + 1);
    }
    return out;
}

// Compared with everything after the first line, so it also proves that nothing follows the ping's
// answer.
constexpr std::string_view PONG = "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n";

TEST(McpProgram, ToolCallsKeepTheChannelClean)
{
    auto const [served, response, after] = serve_pin_then_ping("noisy");
    EXPECT_EQ(served.status, 0);
    EXPECT_EQ(served.err, "");
    EXPECT_EQ(response["result"]["isError"], false) << served.out;
    EXPECT_EQ(response["result"]["structuredContent"]["command"], "pin");
    EXPECT_TRUE(response["result"]["structuredContent"]["message"].get<std::string>().starts_with("stand-in handled "));
    EXPECT_EQ(after, PONG);
}

TEST(McpProgram, AnAckThatIsNoRegularFileIsAnErrorAnswerAndTheSessionGoesOn)
{
    auto const [served, response, after] = serve_pin_then_ping("fifo");
    EXPECT_EQ(served.status, 0);
    EXPECT_EQ(response["result"]["isError"], true) << served.out;
    EXPECT_EQ(response["result"]["structuredContent"]["error_code"], "ack_read_failed");
    EXPECT_EQ(response["result"]["structuredContent"]["message"], "Unable to read automation ACK: Not a regular file.");
    // The failure belongs to one call: the ping after it is served and the exit status stays 0.
    EXPECT_EQ(after, PONG);
}

TEST(McpProgram, ClosedOutputEndsTheServerWithAnError)
{
    // The shell closes the server's standard output before it answers.
    auto const served = run_process({ "/bin/sh", "-c", std::string("exec \"") + LUMVEXA_CLI_BIN + "\" mcp >&-" },
        "{\"id\":1,\"method\":\"ping\"}\n");
    // exec replaces the shell with the server, so this is the server's own status. Lost output
    // must not pass for a normal end.
    EXPECT_EQ(served.status, 1);
    EXPECT_EQ(served.err, "Lumvexa MCP server failed: Bad file descriptor (os error 9)\n");
}

} // namespace
} // namespace lumvexa::cli
