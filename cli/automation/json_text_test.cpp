/*
 * These tests pin the exact text that the JSON writer and the number formatters produce, and what
 * the reader and the UTF-8 helpers accept. Expected strings are compared byte for byte, error
 * descriptions included, so changing a message's wording breaks a test just as a changed layout
 * does. The tests share no state and can run in any order.
 */
#include "automation/json_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumvexa::cli {
namespace {

TEST(JsonText, DoublesTakeTheShortestFormThatReadsBack)
{
    // The rows sit on both sides of the switch to exponents: 1e15 is still plain and 1e16 is not,
    // 0.00001 is plain and 1e-6 is not. Comparing text also keeps the sign of -0.0, which a
    // numeric comparison would miss.
    std::pair<double, char const*> const rows[] = {
        { 1.0, "1.0" },
        { 0.5, "0.5" },
        { 100.0, "100.0" },
        { 0.00001, "0.00001" },
        { 0.25, "0.25" },
        { 2.0, "2.0" },
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { -1.5, "-1.5" },
        { 1e16, "1e+16" },
        { 1.5e-7, "1.5e-7" },
        { 1e-6, "1e-6" },
        { 1e15, "1000000000000000.0" },
        { 123456789012345.6, "123456789012345.6" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 5e-324, "5e-324" },
        { 1.7976931348623157e308, "1.7976931348623157e+308" },
    };
    for (auto const& [value, text] : rows)
        EXPECT_EQ(format_double(value), text);
}

TEST(JsonText, PlainNumbersHaveNoExponent)
{
    // The last literal is 2^53 + 1, which a double cannot hold; it rounds to 9007199254740992
    // before the function sees it.
    std::pair<double, char const*> const rows[] = {
        { 3, "3" },
        { 0.5, "0.5" },
        { -2, "-2" },
        { 1e-7, "0.0000001" },
        { 1e21, "1000000000000000000000" },
        { 2.5, "2.5" },
        { 9007199254740993.0, "9007199254740992" },
    };
    for (auto const& [value, text] : rows)
        EXPECT_EQ(format_plain_number(value), text);
}

TEST(JsonText, StringsEscapeOnlyWhatJsonRequires)
{
    Json const value = std::string("q\" b\\ \b\t\n\f\r \x01\x1f / caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(write_json(value, Layout::Compact).value(), R"("q\" b\\ \b\t\n\f\r \u0001\u001f / café 😀")");
    auto const invalid = write_json(Json(std::string("a\xFF")), Layout::Compact);
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(invalid.error(), "invalid UTF-8 byte at index 1: 0xFF");
}

TEST(JsonText, Layouts)
{
    Json const value = Json::parse(R"({"b":[1,{"c":[]}],"a":{},"d":null})");
    EXPECT_EQ(write_json(value, Layout::Compact).value(), R"({"a":{},"b":[1,{"c":[]}],"d":null})");
    EXPECT_EQ(write_json(value, Layout::Pretty).value(), "{\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"c\": []\n    }\n  ],\n  \"d\": null\n}");
}

TEST(JsonText, ReaderBoundsNestingAndNamesPositions)
{
    EXPECT_TRUE(parse_json(std::string(128, '[') + std::string(128, ']')).has_value());
    EXPECT_EQ(parse_json(std::string(129, '[') + std::string(129, ']')).error(), "recursion limit exceeded");
    // The text has four characters, so the end of input is reported at column 5.
    EXPECT_EQ(parse_json("[1,2").error(), "syntax error while parsing array - unexpected end of input; expected ']' at line 1 column 5");
    EXPECT_FALSE(parse_json("1 2").has_value());
    EXPECT_FALSE(parse_json("1e400").has_value());
    EXPECT_EQ(parse_json(R"({"a":1,"a":2})", DuplicateKeys::RejectAtTop).error(), "duplicate field `a`");
    EXPECT_TRUE(parse_json(R"({"a":{"b":1,"b":2}})", DuplicateKeys::RejectAtTop).has_value());
}

TEST(JsonText, Utf8)
{
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
    for (char const* bad : { "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF" })
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    // The literal is split because `b` is a hex digit and would otherwise extend the \xFF escape.
    EXPECT_EQ(lossy_utf8("a\xFF"
                         "b"),
        "a\xEF\xBF\xBD"
        "b");
    EXPECT_EQ(lossy_utf8("a\xE2\x82"
                         "b"),
        "a\xEF\xBF\xBD"
        "b"); // one replacement per broken sequence
}

} // namespace
} // namespace lumvexa::cli
