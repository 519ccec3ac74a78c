/*
 * Checks the decoding of page messages and the encoding of answers on plain strings, without a web
 * view. The limits are tried from both sides, so a change to the depth count or to the order of
 * the checks shows here.
 */
#include "host/bridge_message.h"

#include <gtest/gtest.h>

namespace lumvexa::host {
namespace {

TEST(BridgeMessage, DecodesCallsAndEvents)
{
    auto call = parse_bridge_message(R"({"invoke":"scan_folder","args":{"folder":"/x"}})");
    ASSERT_TRUE(call);
    auto const& invoke = std::get<InvokeMessage>(*call);
    EXPECT_EQ(invoke.name, "scan_folder");
    EXPECT_EQ(invoke.args, (Json { { "folder", "/x" } }));

    auto event = parse_bridge_message(R"({"emit":"pin:state","to":"pin-1","payload":[1]})");
    ASSERT_TRUE(event);
    auto const& emit = std::get<EmitMessage>(*event);
    EXPECT_EQ(emit.event, "pin:state");
    EXPECT_EQ(emit.target, "pin-1");
    EXPECT_EQ(emit.payload, Json::array({ 1 }));
}

TEST(BridgeMessage, RefusesMalformedAndTooDeepMessages)
{
    // Exactly 512 levels, which still passes the depth check; the extra pair below makes 513.
    std::string const deep = std::string(MAX_MESSAGE_DEPTH, '[') + std::string(MAX_MESSAGE_DEPTH, ']');
    std::string const too_deep = "[" + deep + "]";
    // Ten thousand brackets inside a string add no depth: the real nesting is 2.
    std::string const deep_in_string = R"({"invoke":"x","args":{"a":")" + std::string(10000, '[') + R"("}})";
    struct Case {
        std::string text;
        char const* error;
    };
    // "5" is valid JSON but no object, and the event without "to" has no target. Only the last
    // text fails on depth, before any parsing.
    for (auto const& [text, text_error] : std::initializer_list<Case> {
             { "", "Malformed bridge message" },
             { "[[[", "Malformed bridge message" },
             { "5", "Malformed bridge message" },
             { R"({"invoke":5})", "Malformed bridge message" },
             { R"({"emit":"e"})", "Malformed bridge message" },
             { too_deep, "Command arguments are nested too deeply" } }) {
        auto const parsed = parse_bridge_message(text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), text_error);
    }
    EXPECT_FALSE(parse_bridge_message(deep)); // deep enough, but not an object
    EXPECT_TRUE(parse_bridge_message(deep_in_string));
}

TEST(BridgeMessage, AnswersAreValidJsonEvenForInvalidUtf8)
{
    // The lone byte FF is not UTF-8 and comes out as EF BF BD, the encoding of U+FFFD.
    EXPECT_EQ(to_json_text(Json { { "path", "/a\xff.png" } }), "{\"path\":\"/a\xef\xbf\xbd.png\"}");
}

} // namespace
} // namespace lumvexa::host
