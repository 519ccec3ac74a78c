#include "core/preferred_languages.h"

#include "core/text.h"

#include <algorithm>
#include <array>
#include <glib.h>
#include <string_view>
#include <utility>

namespace lumvexa {

namespace {

constexpr std::array<std::pair<InterfaceLanguage, std::string_view>, 3> LANGUAGE_NAMES { {
    { InterfaceLanguage::English, "en" },
    { InterfaceLanguage::SimplifiedChinese, "zh-Hans" },
    { InterfaceLanguage::TraditionalChinese, "zh-Hant" },
} };

std::optional<InterfaceLanguage> language_of_tag(std::string_view raw)
{
    auto const tag = to_lower_unicode(raw);
    auto const holds = [&](std::string_view part) { return tag.find(part) != std::string::npos; };
    if (tag.starts_with("zh-hant") || holds("-tw") || holds("-hk") || holds("-mo"))
        return InterfaceLanguage::TraditionalChinese;
    if (tag.starts_with("zh") || holds("-cn") || holds("-sg"))
        return InterfaceLanguage::SimplifiedChinese;
    return std::nullopt;
}

} // namespace

std::vector<std::string> language_tags(std::span<char const* const> locale_names)
{
    std::vector<std::string> tags;
    for (char const* raw : locale_names) {
        if (!raw)
            continue;
        std::string_view name = raw;
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX")
            continue;
        std::string tag(name);
        std::replace(tag.begin(), tag.end(), '_', '-');
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(std::move(tag));
    }
    return tags;
}

std::vector<std::string> system_language_tags()
{
    char const* const* names = g_get_language_names();
    std::size_t count = 0;
    while (names[count])
        ++count;
    return language_tags({ names, count });
}

InterfaceLanguage interface_language_of_tags(std::span<std::string const> tags)
{
    for (auto const& tag : tags) {
        if (auto const language = language_of_tag(tag))
            return *language;
    }
    return InterfaceLanguage::English;
}

std::string_view interface_language_name(InterfaceLanguage language)
{
    for (auto const& [each, name] : LANGUAGE_NAMES) {
        if (each == language)
            return name;
    }
    return "en";
}

std::optional<InterfaceLanguage> interface_language_named(std::string_view name)
{
    for (auto const& [language, each] : LANGUAGE_NAMES) {
        if (each == name)
            return language;
    }
    return std::nullopt;
}

} // namespace lumvexa
