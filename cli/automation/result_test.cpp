/*
 * Checks the printed forms of a result and the reading of ACK bytes. The output tests start from
 * the record that sample() builds and compare whole strings, so a change in member order,
 * indentation or wording shows up. The reader tests feed literal JSON to decode_automation_result:
 * first forms it must accept, then a table of inputs paired with the fault each must produce.
 */
#include "automation/result.h"

#include <gtest/gtest.h>

namespace lumvexa::cli {
namespace {

// The line break in the message exercises escaping, and "b" placed before "a" in the metrics shows
// whether keys get sorted.
AutomationResult sample()
{
    AutomationResult result;
    result.ok = true;
    result.command = "compare";
    result.workspace = "compare";
    result.message = "Two\nlines";
    result.warnings = { "first", "second" };
    result.metrics = Json::parse(R"({"b":1,"a":[0.5,"x"]})");
    return result;
}

TEST(ResultOutput, TextForm)
{
    auto result = sample();
    EXPECT_EQ(print_automation_result(result, false), "Two\nlines\nWarning: first\nWarning: second");
    // The sample has no error code, so "error" is printed; its two warnings are still set but must
    // not appear.
    result.ok = false;
    EXPECT_EQ(print_automation_result(result, false), "Lumvexa error failed: Two\nlines");
    result.error_code = "pin_failed";
    EXPECT_EQ(print_automation_result(result, false), "Lumvexa pin_failed failed: Two\nlines");
    // With neither message nor warnings the output is empty, without even a line break.
    AutomationResult empty;
    empty.ok = true;
    EXPECT_EQ(print_automation_result(empty, false), "");
}

TEST(ResultOutput, JsonFormAndValue)
{
    auto const result = sample();
    // The outer members follow the record while those inside metrics are sorted by key; the absent
    // optionals appear as null.
    EXPECT_EQ(print_automation_result(result, true),
        "{\n  \"ok\": true,\n  \"command\": \"compare\",\n  \"workspace\": \"compare\",\n  \"message\": \"Two\\nlines\",\n"
        "  \"artifacts\": [],\n  \"metrics\": {\n    \"a\": [\n      0.5,\n      \"x\"\n    ],\n    \"b\": 1\n  },\n"
        "  \"warnings\": [\n    \"first\",\n    \"second\"\n  ],\n  \"error_code\": null,\n  \"path\": null\n}");
    // Here the outer members are sorted too, from "artifacts" to "workspace".
    EXPECT_EQ(write_json(automation_result_value(result), Layout::Compact).value(),
        R"({"artifacts":[],"command":"compare","error_code":null,"message":"Two\nlines","metrics":{"a":[0.5,"x"],"b":1},"ok":true,"path":null,"warnings":["first","second"],"workspace":"compare"})");

    auto broken = result;
    // A lone 0xFF byte is never valid UTF-8, so encoding fails and the fallback is printed
    // although ok is true.
    broken.message = "\xFF";
    EXPECT_EQ(print_automation_result(broken, true), R"({"ok":false,"command":"unknown","message":"Unable to encode result"})");
}

TEST(ResultOutput, ParseErrorResult)
{
    auto error = cli_error("show", "path_not_found", "Image path does not exist.");
    error.path = "/w/a.png";
    auto const result = parse_error_result(error);
    // The values are matched to members by position, so this line depends on the declaration order
    // in AutomationResult.
    EXPECT_EQ(result, (AutomationResult { false, "show", {}, "Image path does not exist.", {}, Json::object(), {}, "path_not_found", "/w/a.png" }));
}

TEST(AckReader, AcceptsWhatTheApplicationMayWrite)
{
    std::string const full = R"({"ok":true,"command":"pin","workspace":"pin","message":"m","artifacts":["a"],"metrics":{"n":1},"warnings":[],"error_code":null,"path":null})";
    EXPECT_TRUE(decode_automation_result(full).has_value());
    EXPECT_TRUE(decode_automation_result(" \t\r\n" + full + "\n").has_value());
    // The six required members in reverse record order, the three optional ones left out, and an
    // unknown nested member that must be skipped.
    auto const minimal = decode_automation_result(R"({"warnings":[],"metrics":{},"artifacts":[],"message":"m","command":"x","ok":false,"extra":{"deep":[1]}})");
    ASSERT_TRUE(minimal.has_value());
    EXPECT_FALSE(minimal->workspace || minimal->error_code || minimal->path);
    // The array form has no keys: the eighth value is error_code, and null stands for the absent
    // workspace and path.
    auto const array = decode_automation_result(R"([false,"pin",null,"m",[],{},[],"pin_failed",null])");
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(array->error_code, "pin_failed");
}

TEST(AckReader, RejectsEverythingElse)
{
    // Each row holds an input and a fragment of its fault. The fragment is searched for rather
    // than compared whole, so the parser may add details such as a position. The two array rows
    // lie on either side of the required nine elements.
    std::pair<char const*, char const*> const rows[] = {
        { "", "unexpected end of input" },
        { "   ", "unexpected end of input" },
        { R"({"ok":true,"command":"x","message":"m","artifacts":[],"metrics":{}})", "missing field `warnings`" },
        { R"({"ok":true})", "missing field `command`" },
        { R"({"ok":true,"command":"x","message":"m","artifacts":null,"metrics":{},"warnings":[]})", "invalid type: null, expected a sequence" },
        { R"({"ok":"yes","command":"x","message":"m","artifacts":[],"metrics":{},"warnings":[]})", "invalid type: string \"yes\", expected a boolean" },
        { R"({"ok":true,"ok":true,"command":"x","message":"m","artifacts":[],"metrics":{},"warnings":[]})", "duplicate field `ok`" },
        { R"({"ok":true,"command":"x","message":"m","artifacts":[1],"metrics":{},"warnings":[]})", "invalid type: integer `1`, expected a string" },
        { R"([true,"x"])", "invalid length 2, expected struct AutomationResult with 9 elements" },
        { R"([true,"x",null,"m",[],{},[],null,null,1])", "invalid length 10, expected fewer elements in array" },
        { "42", "invalid type: integer `42`, expected struct AutomationResult" },
        { R"({"ok":true,"command":"x","message":"m","artifacts":[],"metrics":{},"warnings":[]} {})", "syntax error" },
    };
    for (auto const& [text, fault] : rows) {
        SCOPED_TRACE(text);
        auto const decoded = decode_automation_result(text);
        // Must be an ASSERT, since error() is read next and exists only after a failure. It leaves
        // the whole test, so the rows after a wrongly accepted input are not run.
        ASSERT_FALSE(decoded.has_value());
        EXPECT_NE(decoded.error().find(fault), std::string::npos) << decoded.error();
    }
}

} // namespace
} // namespace lumvexa::cli
