/*
 * Checks the language rule on a table of settings and system tags, without reading any stored
 * settings.
 */
#include "commands/state/interface_language.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumvexa {
namespace {

TEST(InterfaceLanguage, TheSettingElseTheFirstChineseTagOfTheSystem)
{
    using L = InterfaceLanguage;
    struct Case {
        std::string_view mode;
        std::vector<std::string> tags;
        InterfaceLanguage language;
    };
    // The first three rows show that a known setting beats the tags. In the "de-DE" row the first
    // tag matches nothing and "zh-TW" wins over the later "zh-CN". "ZH-MO" covers upper case, and
    // "" and "klingon" follow the system.
    for (auto const& [mode, tags, language] : std::initializer_list<Case> {
             { "en", { "zh-CN" }, L::English },
             { "zh-Hans", { "zh-TW" }, L::SimplifiedChinese },
             { "zh-Hant", {}, L::TraditionalChinese },
             { "system", {}, L::English },
             { "system", { "en-US", "fr" }, L::English },
             { "system", { "de-DE", "zh-TW", "zh-CN" }, L::TraditionalChinese },
             { "system", { "zh-Hant" }, L::TraditionalChinese },
             { "system", { "zh-HK" }, L::TraditionalChinese },
             { "system", { "ZH-MO" }, L::TraditionalChinese },
             { "system", { "zh" }, L::SimplifiedChinese },
             { "system", { "en-SG" }, L::SimplifiedChinese },
             { "", { "zh-CN" }, L::SimplifiedChinese },
             { "klingon", { "zh-TW" }, L::TraditionalChinese },
         }) {
        // An empty list has no first tag to print, hence the check.
        EXPECT_EQ(interface_language(mode, tags), language) << mode << " " << (tags.empty() ? "" : tags[0]);
    }
}

} // namespace
} // namespace lumvexa
