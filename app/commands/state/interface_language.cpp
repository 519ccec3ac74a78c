/*
 * Picks the interface language: an explicit setting wins, otherwise the first system tag that
 * points to Chinese, otherwise English.
 */
#include "commands/state/interface_language.h"

#include "commands/state/app_state.h"
#include "core/preferred_languages.h"
#include "core/text.h"

#include <optional>

namespace lumvexa {

namespace {

std::optional<InterfaceLanguage> language_of_tag(std::string_view raw)
{
    // Lowercased, so the parts below must be lowercase too.
    auto const tag = to_lower_unicode(raw);
    auto const holds = [&](std::string_view part) { return tag.find(part) != std::string::npos; };
    // Tested before the plain "zh" prefix, which "zh-TW" also has and which would make it
    // Simplified. Regions count under any language: "en-SG" gives Simplified.
    if (tag.starts_with("zh-hant") || holds("-tw") || holds("-hk") || holds("-mo"))
        return InterfaceLanguage::TraditionalChinese;
    if (tag.starts_with("zh") || holds("-cn") || holds("-sg"))
        return InterfaceLanguage::SimplifiedChinese;
    return std::nullopt;
}

} // namespace

InterfaceLanguage interface_language(std::string_view language_mode, std::span<std::string const> system_tags)
{
    if (language_mode == "en")
        return InterfaceLanguage::English;
    if (language_mode == "zh-Hans")
        return InterfaceLanguage::SimplifiedChinese;
    if (language_mode == "zh-Hant")
        return InterfaceLanguage::TraditionalChinese;
    // Tags with no Chinese match are skipped, even "en-US" ahead of "zh-TW".
    for (auto const& tag : system_tags) {
        if (auto const language = language_of_tag(tag))
            return *language;
    }
    return InterfaceLanguage::English;
}

InterfaceLanguage current_interface_language()
{
    return interface_language(read_app_state_file().language_mode, system_language_tags());
}

} // namespace lumvexa
