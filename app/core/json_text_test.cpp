/*
 * Compares number and layout output with exact expected text, since other programs depend on every
 * byte.
 */
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumvexa {
namespace {

TEST(JsonText, NumbersTakeTheirFixedForms)
{
    struct Case {
        double value;
        char const* text;
    };
    // Values sit on both sides of each switch to an exponent: 0.00001 and 0.000001, 1e15 and 1e16.
    // The sum 0.1 + 0.2 needs all 17 digits, while the smallest denormal needs just one.
    Case const cases[] = {
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { 1.0, "1.0" },
        { 0.5, "0.5" },
        { -2.0, "-2.0" },
        { 0.9875, "0.9875" },
        { 0.00001, "0.00001" },
        { 0.000015, "0.000015" },
        { 0.000001, "1e-6" },
        { 1.5e-7, "1.5e-7" },
        { 123456.789, "123456.789" },
        { 1e15, "1000000000000000.0" },
        { 1e16, "1e+16" },
        { 1.25e300, "1.25e+300" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { std::numeric_limits<double>::denorm_min(), "5e-324" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(json_number_text(c.value), c.text) << c.text;
}

TEST(JsonText, LaysOutPrettyAndCompactText)
{
    Json value = Json::object();
    // "b" goes in before "a", so the expected text also shows that members are not sorted.
    value["b"] = 1;
    value["a"] = Json::array({ "x\"\n\x01", 1e-5, -3 });
    value["empty"] = { { "list", Json::array() }, { "map", Json::object() } };
    value["nan"] = std::numeric_limits<double>::quiet_NaN();
    // A lone 0xFF is not valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
    value["bad"] = std::string("\xff");
    EXPECT_EQ(json_text(value, JsonLayout::Compact),
        "{\"b\":1,\"a\":[\"x\\\"\\n\\u0001\",0.00001,-3],\"empty\":{\"list\":[],\"map\":{}},\"nan\":null,\"bad\":\"\xEF\xBF\xBD\"}");
    EXPECT_EQ(json_text(value, JsonLayout::Pretty), R"({
  "b": 1,
  "a": [
    "x\"\n\u0001",
    0.00001,
    -3
  ],
  "empty": {
    "list": [],
    "map": {}
  },
  "nan": null,
  "bad": "�"
})");
}

} // namespace
} // namespace lumvexa
