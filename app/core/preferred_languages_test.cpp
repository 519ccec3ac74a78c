/*
 * Checks the conversion on fixed lists of names, then the whole way from the environment variables
 * through GLib to the tags.
 */
#include "core/preferred_languages.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using Tags = std::vector<std::string>;

TEST(LanguageTags, FromLocaleNames)
{
    struct Case {
        std::vector<char const*> names;
        Tags tags;
    };
    for (auto const& [names, tags] : std::vector<Case> {
             { { "zh_TW.UTF-8", "zh_TW", "zh.UTF-8", "zh", "C" }, { "zh-TW", "zh" } },
             { { "en_US.UTF-8", "en_US", "en", "C" }, { "en-US", "en" } },
             { { "sr_RS@latin", "sr" }, { "sr-RS", "sr" } },
             { { "C", "POSIX", "" }, {} },
             { { "en", "zh_CN", "en" }, { "en", "zh-CN" } },
         }) {
        // An empty list has no front to name the case by.
        SCOPED_TRACE(tags.empty() ? "none" : tags.front());
        EXPECT_EQ(language_tags(names), tags);
    }
}

TEST(LanguageTags, FollowTheLanguageList)
{
    testing::ScopedEnv const language("LANGUAGE", "en_GB:zh_TW");
    testing::ScopedEnv const all("LC_ALL", "zh_TW.UTF-8");
    auto const tags = system_language_tags();
    ASSERT_GE(tags.size(), 2u);
    EXPECT_EQ(tags[0], "en-GB");
    // Only its presence is checked, not its place: GLib also lists the shorter forms of a locale,
    // so "en" may stand between the two.
    EXPECT_NE(std::find(tags.begin(), tags.end(), "zh-TW"), tags.end());
}

} // namespace
} // namespace lumvexa
