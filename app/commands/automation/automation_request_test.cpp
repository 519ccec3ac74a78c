/*
 * Pins down the rules of the automation request reader and writer by feeding them small hand-built
 * JSON texts and comparing verdicts, messages and output text. The helpers at the top assemble an
 * object from raw JSON fragments, so a test can put a malformed or duplicate member exactly where
 * it wants. Tables of cases then go through the reader, and accepted ones through the writer and
 * back again. The last two tests work on real files in a temporary folder, where file type, size
 * and the ACK path also decide the outcome.
 */
#include "commands/automation/automation_request.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumvexa {
namespace {

using testing::TempDir;
using testing::write_text;

// These three booleans go into each request the helpers build. Cases that need one of them broken
// or absent spell out the whole object instead.
constexpr std::string_view OPTIONS = R"("json":false,"wait":true,"focus":true)";

// `members` is pasted in as raw JSON, neither checked nor escaped, which is what lets a case pass
// a trailing comma, a comment or an invalid byte.
std::string request(std::string_view command, std::string_view members)
{
    // The separating comma is left out for empty `members`, since a comma before the closing brace
    // would be refused as a syntax error.
    return "{\"command\":\"" + std::string(command) + "\"," + std::string(OPTIONS) + (members.empty() ? "" : ",") + std::string(members) + "}";
}

// Leaves out "position", so each caller supplies it. `extra` must not be empty, because the comma
// before it is unconditional.
std::string pin(std::string_view extra)
{
    return request("pin", std::string(R"("clipboard":false,"current":false,"opacity":1,"always_on_top":true)") + "," + std::string(extra));
}

// The writer appends to its output, so each call starts from a fresh string; reusing one would
// join two objects.
std::string compact(AutomationRequest const& r)
{
    std::string out;
    serialize_automation_request(r, out);
    return out;
}

// Gives arrays inside one another: a depth of 2 is `[[]]`. As a member's value it sits inside the
// request object, which is itself one level, so nested(126) reaches the limit of 127 and
// nested(127) goes past it.
std::string nested(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(DeserializeAutomationRequest, AcceptsAndRefusesByTheRules)
{
    std::string const show = request("show", R"("view":"fit")");
    // Has no "limit", so the number cases can each append their own without creating a duplicate
    // member.
    std::string const board = R"("images":[],"append":false,"replace":false,"view":"fit","snapshot":false)";
    struct Case {
        std::string name;
        std::string bytes;
        bool accepted;
    };
    // Many rows come in pairs around one boundary. A repeated known member is refused while a
    // repeated unknown one is ignored; "option twice" clashes with the "json" already in OPTIONS.
    // An ignored member must still be valid JSON with a representable number, so 1e400, beyond the
    // range of a double, fails the request. For integers, 18446744073709551615 is the largest
    // 64-bit value and one more fails, as 4294967296 does for a 32-bit width. Whole numbers
    // written as 3.0 or 1e3 are refused too.
    Case const cases[] = {
        { "minimal show", show, true },
        { "line break after the object", show + "\n \t\r", true },
        { "byte-order mark", "\xEF\xBB\xBF" + show, false },
        { "second object", show + show, false },
        { "text after the object", show + " x", false },
        { "only the command", R"({"command":"show"})", false },
        { "array instead of object", "[" + show + "]", false },
        { "capital tag", request("Show", R"("view":"fit")"), false },
        { "unknown tag", request("open", R"("view":"fit")"), false },
        { "command not a string", R"({"command":1,"json":false,"wait":true,"focus":true,"view":"fit"})", false },
        { "two commands", R"({"command":"show","command":"show","json":false,"wait":true,"focus":true,"view":"fit"})", false },
        { "known member twice", request("show", R"("view":"fit","view":"fit")"), false },
        { "option twice", request("show", R"("view":"fit","json":true)"), false },
        { "unknown member twice", request("show", R"("view":"fit","x":1,"x":2)"), true },
        { "member of another kind", request("show", R"("view":"fit","images":5)"), true },
        { "required boolean null", R"({"command":"show","json":null,"wait":true,"focus":true,"view":"fit"})", false },
        { "boolean as string", R"({"command":"show","json":"false","wait":true,"focus":true,"view":"fit"})", false },
        { "trailing comma", request("show", R"("view":"fit",)"), false },
        { "comment", request("show", R"("view":"fit" /* c */)"), false },
        { "1e400 in an ignored member", request("show", R"("view":"fit","x":1e400)"), false },
        { "127 levels", request("show", R"("view":"fit","x":)" + nested(126)), true },
        { "128 levels", request("show", R"("view":"fit","x":)" + nested(127)), false },
        { "invalid UTF-8", request("show", "\"view\":\"fit\",\"image\":\"\xff\""), false },
        { "view out of its list", request("show", R"("view":"Fit")"), false },
        { "position as object", pin(R"("position":{"center":null})"), true },
        { "position as object with empty object", pin(R"("position":{"center":{}})"), true },
        { "position with capital C", pin(R"("position":{"Center":null})"), false },
        { "position object with a value", pin(R"("position":{"center":1})"), false },
        { "position object with two members", pin(R"("position":{"center":null,"top-left":null})"), false },
        { "position object with one member twice", pin(R"("position":{"center":null,"center":null})"), false },
        { "position as number", pin(R"("position":3)"), false },
        { "size as array", pin(R"("position":"center","size":[800,600])"), true },
        { "size as object", pin(R"("position":"center","size":{"width":800,"height":600,"depth":1})"), true },
        { "size with a float", pin(R"("position":"center","size":{"width":800.0,"height":600})"), false },
        { "size with width twice", pin(R"("position":"center","size":{"width":1,"width":2,"height":3})"), false },
        { "size of one element", pin(R"("position":"center","size":[800])"), false },
        { "size of three elements", pin(R"("position":"center","size":[1,2,3])"), false },
        { "size above u32", pin(R"("position":"center","size":[4294967296,1])"), false },
        { "size null", pin(R"("position":"center","size":null)"), true },
        { "board", request("board", std::string(board) + R"(,"limit":18446744073709551615)"), true },
        { "limit above u64", request("board", std::string(board) + R"(,"limit":18446744073709551616)"), false },
        { "limit -1", request("board", std::string(board) + R"(,"limit":-1)"), false },
        { "limit 3.0", request("board", std::string(board) + R"(,"limit":3.0)"), false },
        { "limit 1e3", request("board", std::string(board) + R"(,"limit":1e3)"), false },
        { "image list with a number", request("board", R"("images":["a",1],"limit":1,"append":false,"replace":false,"view":"fit","snapshot":false)"), false },
        { "snapshot jpg", request("snapshot", R"("format":"jpg","include_ui":false)"), false },
        { "snapshot png", request("snapshot", R"("format":"png","include_ui":false)"), true },
        { "clipboard-watch auto", request("clipboard-watch", R"("action":"configure","position":"auto")"), true },
        { "clipboard-watch unknown action", request("clipboard-watch", R"("action":"start")"), false },
        { "compare missing metrics", request("compare", R"("a_path":"a","b_path":"b","mode":"overlay","fit":true,"snapshot":false,"board":false)"), false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const parsed = deserialize_automation_request(c.bytes);
        // On a mismatch the message shows the other side: what was read if the request was wrongly
        // accepted, or the reason if it was wrongly refused.
        EXPECT_EQ(parsed.has_value(), c.accepted) << (parsed ? compact(*parsed) : parsed.error());
        if (!parsed) {
            // Callers print the reason as part of a single line, so a line break inside it would
            // break their output too.
            EXPECT_EQ(parsed.error().find('\n'), std::string::npos);
        }
    }
}

// The expected text lists the tags in the order of the kinds in the request's variant, so adding
// or reordering a kind means changing this string.
TEST(DeserializeAutomationRequest, AnUnknownTagNamesEveryKnownOne)
{
    auto const parsed = deserialize_automation_request(request("open", R"("view":"fit")"));
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), "unknown variant `open`, expected one of `show`, `compare`, `pin`, `board`, `dir-compare`, `snapshot`, `clipboard-watch`");
}

TEST(DeserializeAutomationRequest, SyntaxErrorsNameLineAndColumn)
{
    auto const parsed = deserialize_automation_request("{\n\"command\": tru}");
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find("line 2, column"), std::string::npos) << parsed.error();
}

TEST(SerializeAutomationRequest, WritesTheCompactForm)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // The inputs differ from the outputs on purpose. Members come out in a fixed order whatever
    // the input order, absent optional ones become null, and only "ack_path" is dropped. In the
    // second case "Image" with a capital is ignored, the empty "image" stays an empty string, the
    // view object becomes plain "actual" and zoom 2 becomes 2.0. A size given as [800,600] is
    // written as an object with width and height.
    Case const cases[] = {
        { request("show", R"("view":"fit")"),
            R"({"command":"show","json":false,"wait":true,"focus":true,"output_dir":null,"label":null,"image":null,"folder":null,"select":null,"view":"fit","zoom":null})" },
        { request("show", R"("zoom":2,"Image":"x","view":{"actual":{}},"ack_path":"/c/1-show.ack.json","image":"")"),
            R"({"command":"show","json":false,"wait":true,"focus":true,"output_dir":null,"label":null,"ack_path":"/c/1-show.ack.json","image":"","folder":null,"select":null,"view":"actual","zoom":2.0})" },
        { pin(R"("position":{"center":null},"size":[800,600],"source":"compare-b")"),
            R"({"command":"pin","json":false,"wait":true,"focus":true,"output_dir":null,"label":null,"image":null,"clipboard":false,"current":false,"source":"compare-b","position":"center","size":{"width":800,"height":600},"opacity":1.0,"always_on_top":true})" },
        { request("board", R"("images":["a","b","c","d","e","f","g","h","i","j","k","l"],"limit":9,"append":true,"replace":true,"view":"center","snapshot":false,"sync_pan":false,"label":"x\"\\\n\u0001/é")"),
            R"({"command":"board","json":false,"wait":true,"focus":true,"output_dir":null,"label":"x\"\\\n\u0001/é","images":["a","b","c","d","e","f","g","h","i","j","k","l"],"folder":null,"limit":9,"append":true,"replace":true,"sync_pan":false,"view":"center","snapshot":false})" },
        { request("dir-compare", R"("a_dir":"/a","b_dir":"/b","pairing":"normalized-name","start":"first-size-mismatch","mode":"difference","summary":true,"snapshot":false,"limit":null)"),
            R"({"command":"dir-compare","json":false,"wait":true,"focus":true,"output_dir":null,"label":null,"a_dir":"/a","b_dir":"/b","pairing":"normalized-name","start":"first-size-mismatch","mode":"difference","summary":true,"snapshot":false,"limit":null})" },
        { request("snapshot", R"("format":"png","include_ui":true,"output":"/o.png")"),
            R"({"command":"snapshot","json":false,"wait":true,"focus":true,"output_dir":null,"label":null,"workspace":null,"pin_id":null,"format":"png","include_ui":true,"output":"/o.png"})" },
        { request("compare", R"("a_path":"a","b_path":"b","mode":"overlay","fit":true,"snapshot":false,"board":false,"metrics":true,"output_dir":"/out")"),
            R"({"command":"compare","json":false,"wait":true,"focus":true,"output_dir":"/out","label":null,"a_path":"a","b_path":"b","mode":"overlay","fit":true,"snapshot":false,"board":false,"metrics":true})" },
        { request("clipboard-watch", R"("action":"configure","position":"auto")"),
            R"({"command":"clipboard-watch","json":false,"wait":true,"focus":true,"output_dir":null,"label":null,"action":"configure","shortcut":null,"position":"auto"})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        auto const parsed = deserialize_automation_request(c.in);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(compact(*parsed), c.out);
        // The written form has to be a fixed point: reading it and writing it again must give the
        // same text.
        auto const again = deserialize_automation_request(c.out);
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(compact(*again), c.out);
        // Holds the JSON value form to the same expected text, so it cannot drift from the string
        // writer.
        EXPECT_EQ(automation_request_json(*parsed), Json::parse(c.out));
    }
}

TEST(SerializeAutomationRequest, WritesFloatsThatReadBackAndNullForNonFinite)
{
    // Sets the opacity directly on the record, because infinity cannot be written in JSON and so
    // could not come in through the reader.
    auto request_with = [](double opacity) {
        AutomationRequest r { AutomationOptions {}, PinRequest {} };
        std::get<PinRequest>(r.kind).opacity = opacity;
        return compact(r);
    };
    // The comma in the pattern ends the number, so a longer form such as 0.10000000000000001 would
    // not match.
    EXPECT_NE(request_with(0.1).find(R"("opacity":0.1,)"), std::string::npos);
    EXPECT_NE(request_with(-0.0).find(R"("opacity":-0.0,)"), std::string::npos);
    EXPECT_NE(request_with(1e300).find(R"("opacity":1e+300,)"), std::string::npos);
    // JSON has no infinity, and the writer has no way to report a failure, so null takes its
    // place.
    EXPECT_NE(request_with(std::numeric_limits<double>::infinity()).find(R"("opacity":null,)"), std::string::npos);
}

TEST(ParseAutomationRequest, ReadsRegularFilesOfBoundedSize)
{
    TempDir dir;
    auto const file = dir / "1-show.json";
    write_text(file, request("show", R"("view":"fit")"));
    EXPECT_TRUE(parse_automation_request(file));
    EXPECT_FALSE(parse_automation_request(dir / "missing.json"));
    EXPECT_FALSE(parse_automation_request(dir.path()));
    // Opening a FIFO for plain reading waits until a writer appears, and none ever does here. A
    // reader that opened it that way would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    EXPECT_FALSE(parse_automation_request(dir / "fifo.json")); // and does not block
    // The filler alone is as long as the limit, so the JSON around it takes the file over. The
    // text is otherwise a valid request with an ignored member, which leaves size as the reason
    // for refusal.
    write_text(dir / "big.json", request("show", R"("view":"fit","x":")" + std::string(MAX_AUTOMATION_REQUEST_BYTES, 'x') + "\""));
    EXPECT_FALSE(parse_automation_request(dir / "big.json"));
}

TEST(ParseAutomationRequest, AcceptsOnlyTheRequestsOwnAckPath)
{
    TempDir dir;
    auto const file = dir / "1700000000000-show.json";
    // The file's own ACK path swaps "json" for "ack.json" in the same folder.
    auto const own = (dir / "1700000000000-show.ack.json").string();
    struct Case {
        std::string ack_path;
        bool accepted;
    };
    // The "sub/.." row names the same place in another spelling, and `sub` is never created, so
    // the comparison must not need it to exist. The right name in another folder is refused, and
    // so is an empty path, which does not count as absent.
    Case const cases[] = {
        { own, true },
        { (dir / "sub/../1700000000000-show.ack.json").string(), true },
        { (dir / "other.ack.json").string(), false },
        { "/tmp/elsewhere/1700000000000-show.ack.json", false },
        { (dir / "1700000000000-show.json").string(), false },
        { "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.ack_path);
        // Dumping the path through Json quotes and escapes it. The same file is overwritten for
        // each case.
        write_text(file, request("show", "\"view\":\"fit\",\"ack_path\":" + Json(c.ack_path).dump()));
        ::testing::internal::CaptureStderr();
        auto const parsed = parse_automation_request(file);
        auto const stderr_text = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(parsed.has_value(), c.accepted);
        // A refusal writes exactly one line to standard error and an accepted request writes
        // nothing.
        EXPECT_EQ(std::count(stderr_text.begin(), stderr_text.end(), '\n'), c.accepted ? 0 : 1) << stderr_text;
    }
    write_text(dir / "request.txt", request("show", "\"view\":\"fit\",\"ack_path\":" + Json(own).dump()));
    ::testing::internal::CaptureStderr();
    // The ACK path is the one accepted above, but this file's name does not end in ".json", so it
    // has no ACK path of its own to match.
    EXPECT_FALSE(parse_automation_request(dir / "request.txt"));
    ::testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace lumvexa
