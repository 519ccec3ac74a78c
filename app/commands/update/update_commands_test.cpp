/*
 * Calls the update commands by name and pins the texts they answer in a build on the "dev"
 * channel, where the check ends before any request.
 */
#include "test_support/call_command.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::call_command;

TEST(UpdateCommands, DevelopmentChannelOnLinux)
{
    auto const info = call_command("get_update_channel_info");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dump(), R"({"channel":"dev","channel_id":"linux-dev","supports_in_app_updates":false,"app_id":"100001",)"
                            R"("product_domain":"https://lumvexa.app","platform":"linux","manifest_channel":"official","endpoint":null,"app_store_url":null,)"
                            R"("undone_update":null})");
}

TEST(UpdateCommands, CheckAnswersNullWithoutTheNetwork)
{
    // No locale, a null one and a text are all accepted, as the argument is optional.
    for (auto const& args : { Json::object(), Json { { "locale", nullptr } }, Json { { "locale", "zh-CN" } } }) {
        auto const answer = call_command("check_for_update", args);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_TRUE(answer->is_null());
    }
    // The locale has no effect on the check, yet a wrong type is still refused.
    auto const refused = call_command("check_for_update", { { "locale", 5 } });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid args `locale` for command `check_for_update`: invalid type: integer `5`, expected a string");
}

} // namespace
} // namespace lumvexa
