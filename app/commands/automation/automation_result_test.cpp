/*
 * Pins down the exact text of the ACK file, the reader's error texts and the way a request becomes
 * a result. Records are read from JSON and rendered again, while the writing tests use a temporary
 * folder and read the file back from disk. Requests are built from JSON by
 * deserialize_automation_request, so each request text here has to carry the fields that reader
 * demands.
 */
#include "commands/automation/automation_result.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// A refused request text fails the calling test and shows the reader's error. The streamed error()
// is evaluated only when the expectation fails, so it is not touched on a good request.
AutomationRequest request_with_ack(std::string_view json)
{
    auto request = deserialize_automation_request(json);
    EXPECT_TRUE(request) << request.error();
    return request.release_value();
}

// Directory iteration has no fixed order, so the names are sorted to make the list comparable.
std::vector<std::string> entries(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RenderAutomationAck, WritesTheNineMembersPrettyPrinted)
{
    // The input covers what rendering may change. Workspace and path are absent and must come out
    // as null, and "extra" must disappear. The metrics keys b, a, A must come out as A, a, b,
    // since capitals precede small letters in byte order, and the nested z, y must be sorted too.
    // 18446744073709551615 is the largest unsigned 64-bit integer and would lose digits as a
    // floating-point number.
    auto const result = read_automation_result(Json::parse(R"({
        "ok": false, "command": "compare", "message": "Line one\nsaid \"no\" \\ /é\u0001",
        "artifacts": ["/a.png"], "metrics": {"b": 1, "a": {"z": 0.1, "y": [1, 2.5, 18446744073709551615]}, "A": null},
        "warnings": [], "error_code": "frontend_error", "extra": 1})"));
    ASSERT_TRUE(result) << result.error();
    // The whole text is compared, so indentation counts as well: a filled list takes one line per
    // element, an empty one stays [], and nothing follows the last brace. The control character
    // stays escaped, while é and the slash are written as they are.
    EXPECT_EQ(render_automation_ack(*result),
        "{\n"
        "  \"ok\": false,\n"
        "  \"command\": \"compare\",\n"
        "  \"workspace\": null,\n"
        "  \"message\": \"Line one\\nsaid \\\"no\\\" \\\\ /é\\u0001\",\n"
        "  \"artifacts\": [\n"
        "    \"/a.png\"\n"
        "  ],\n"
        "  \"metrics\": {\n"
        "    \"A\": null,\n"
        "    \"a\": {\n"
        "      \"y\": [\n"
        "        1,\n"
        "        2.5,\n"
        "        18446744073709551615\n"
        "      ],\n"
        "      \"z\": 0.1\n"
        "    },\n"
        "    \"b\": 1\n"
        "  },\n"
        "  \"warnings\": [],\n"
        "  \"error_code\": \"frontend_error\",\n"
        "  \"path\": null\n"
        "}");
}

TEST(ReadAutomationResult, RefusesIllFormedResultsWithTheReadersTexts)
{
    struct Case {
        std::string json;
        std::string message; // empty: accepted
    };
    // The second case is the array form, with null at the places of workspace and error_code. In
    // the fourth, both command and message are absent, and command is reported because it comes
    // first in the field table. The last two arrays hold 2 and 10 values, one on each side of the
    // required 9.
    Case const cases[] = {
        { R"({"ok":true,"command":"show","message":"m","artifacts":[],"metrics":{},"warnings":[]})", "" },
        { R"([true,"show",null,"m",[],{},[],null,"/p"])", "" },
        { R"({"ok":"true","command":"show","message":"m","artifacts":[],"metrics":{},"warnings":[]})", "invalid type: string \"true\", expected a boolean" },
        { R"({"ok":true,"artifacts":[],"metrics":{},"warnings":[]})", "missing field `command`" },
        { R"({"command":"show","message":"m","artifacts":[],"metrics":{},"warnings":[]})", "missing field `ok`" },
        { R"({"ok":true,"command":"show","message":"m","artifacts":[1],"metrics":{},"warnings":[]})", "invalid type: integer `1`, expected a string" },
        { R"({"ok":true,"command":"show","message":"m","artifacts":[],"metrics":[],"warnings":[]})", "invalid type: sequence, expected a map" },
        { R"({"ok":true,"command":"show","message":"m","artifacts":[],"metrics":{},"warnings":[],"workspace":3})", "invalid type: integer `3`, expected a string" },
        { R"("text")", "invalid type: string \"text\", expected struct AutomationResult" },
        { R"([true,"show"])", "invalid length 2, expected struct AutomationResult with 9 elements" },
        { R"([true,"show",null,"m",[],{},[],null,null,1])", "invalid length 10, expected fewer elements in array" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case is valid JSON and at most has the wrong shape, because parse called this way
        // throws on bad syntax instead of returning a value to check.
        auto const result = read_automation_result(Json::parse(c.json));
        // Success is mapped to an empty string, so one comparison covers both the accepted and the
        // refused cases.
        EXPECT_EQ(result ? "" : result.error(), c.message);
    }
}

TEST(WriteAutomationAck, ReplacesAtomicallyAndLeavesNoTemporaryFile)
{
    TempDir dir;
    AutomationResult result;
    result.ok = true;
    result.command = "pin";
    result.message = "Pinned image in Lumvexa.";
    // Neither "new" nor "folder" exists yet, so the first write also has to create the folders.
    auto const ack = dir / "new/folder/1-pin.ack.json";
    ASSERT_TRUE(write_automation_ack(ack, result));
    EXPECT_EQ(Json::parse(read_text(ack))["message"], "Pinned image in Lumvexa.");
    // The second write goes to a path that now exists and must replace it. The folder listing
    // below then shows that neither write left a second file.
    result.message = "again";
    ASSERT_TRUE(write_automation_ack(ack, result));
    EXPECT_EQ(Json::parse(read_text(ack))["message"], "again");
    EXPECT_EQ(entries(ack.parent_path()), std::vector<std::string> { "1-pin.ack.json" });

    // A file of the old temporary name is someone else's: it is neither used nor removed.
    write_text(dir / "result.ack.tmp", "mine");
    ASSERT_TRUE(write_automation_ack(dir / "result", result));
    EXPECT_EQ(read_text(dir / "result.ack.tmp"), "mine");

    // "result" is a regular file by now, so nothing can be created beneath it and the write has to
    // fail with a system error.
    auto const failed = write_automation_ack(dir / "result/inside", result);
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.error().find("os error"), std::string::npos);
    EXPECT_FALSE(write_automation_ack("", result));
}

TEST(AcknowledgeAutomationRequest, BuildsTheRecordFromTheRequest)
{
    TempDir dir;
    auto const ack = (dir / "7-pin.ack.json").string();
    // The path is passed through Json(ack).dump() so that it arrives quoted and escaped, whatever
    // characters the temporary folder's name holds.
    auto const pin = request_with_ack(R"({"command":"pin","json":false,"wait":true,"focus":true,"image":"/i.png","clipboard":false,
        "current":false,"position":"center","opacity":1,"always_on_top":true,"ack_path":)"
        + Json(ack).dump() + "}");
    // Only the pin id is given as metrics; the expected text shows the command and workspace taken
    // from the request, and an empty warnings list from the default argument.
    acknowledge_automation_request(pin, true, "Pinned image in Lumvexa.", std::nullopt, Json { { "pin_id", "P" } });
    EXPECT_EQ(read_text(ack),
        "{\n  \"ok\": true,\n  \"command\": \"pin\",\n  \"workspace\": \"pin\",\n  \"message\": \"Pinned image in Lumvexa.\",\n"
        "  \"artifacts\": [],\n  \"metrics\": {\n    \"pin_id\": \"P\"\n  },\n  \"warnings\": [],\n  \"error_code\": null,\n  \"path\": null\n}");

    auto without_ack = pin;
    without_ack.options.ack_path.reset();
    // The earlier ACK is removed first; otherwise its presence would hide whether the call without
    // ack_path wrote anything.
    fs::remove(ack);
    ::testing::internal::CaptureStderr();
    acknowledge_automation_request(without_ack, false, "x", "pin_failed");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(ack));

    auto unwritable = pin;
    // This path lies beneath the ACK file, which the next line creates again as a regular file, so
    // the write fails without any change of permissions.
    unwritable.options.ack_path = (dir / "7-pin.ack.json/inside").string();
    write_text(ack, "");
    ::testing::internal::CaptureStderr();
    acknowledge_automation_request(unwritable, false, "x", "pin_failed");
    // Only the start of the line is compared, because the reason after the path is the system's
    // own text.
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with("Failed to write automation ACK: " + *unwritable.options.ack_path + ": "))
        << "it says where";
}

TEST(AutomationResultWorkspace, FollowsTheRequestsKind)
{
    // The option fields shared by all the requests below. Each case ends its own fields with a
    // comma, then this text and the closing brace are appended.
    std::string const o = R"("json":false,"wait":true,"focus":true)";
    struct Case {
        std::string json;
        std::optional<std::string> workspace;
    };
    // The two show requests differ only in the image, which moves the result from browse to
    // free-compare. The snapshot appears without and with a workspace, since it is the kind that
    // passes on the request's own choice.
    Case const cases[] = {
        { R"({"command":"show","view":"fit",)" + o + "}", "browse" },
        { R"({"command":"show","view":"fit","image":"i",)" + o + "}", "free-compare" },
        { R"({"command":"compare","a_path":"a","b_path":"b","mode":"overlay","fit":true,"snapshot":true,"board":true,"metrics":true,)" + o + "}", "compare" },
        { R"({"command":"board","images":[],"limit":1,"append":false,"replace":false,"view":"fit","snapshot":false,)" + o + "}", "free-compare" },
        { R"({"command":"dir-compare","a_dir":"a","b_dir":"b","pairing":"sequence","start":"first","mode":"overlay","summary":true,"snapshot":true,)" + o + "}", "compare" },
        { R"({"command":"snapshot","format":"png","include_ui":false,)" + o + "}", std::nullopt },
        { R"({"command":"snapshot","format":"png","include_ui":false,"workspace":"free-compare",)" + o + "}", "free-compare" },
        { R"({"command":"clipboard-watch","action":"on",)" + o + "}", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(automation_result_workspace(request_with_ack(c.json)), c.workspace);
    }
}

} // namespace
} // namespace lumvexa
