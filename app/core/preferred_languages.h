#pragma once

// The user's languages, taken from the process's locale settings, and the interface language they
// ask for. The bridge hands the page that language, so that one rule picks it for both sides.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

// Turns POSIX locale names ("zh_TW.UTF-8", "sr_RS@latin") into language tags ("zh-TW", "sr-RS") in
// order, dropping "C", "POSIX" and repeats.
[[nodiscard]] std::vector<std::string> language_tags(std::span<char const* const> locale_names);

// The tags of the user's locale settings (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), most wanted first.
[[nodiscard]] std::vector<std::string> system_language_tags();

enum class InterfaceLanguage {
    English,
    SimplifiedChinese,
    TraditionalChinese,
};

// The interface language for language tags, most wanted first: the first tag that names a Chinese
// script or region picks that Chinese; English stands for the rest.
[[nodiscard]] InterfaceLanguage interface_language_of_tags(std::span<std::string const> tags);

// The interface's name of a language: "en", "zh-Hans" or "zh-Hant".
[[nodiscard]] std::string_view interface_language_name(InterfaceLanguage);

// The language named so; nothing for any other text.
[[nodiscard]] std::optional<InterfaceLanguage> interface_language_named(std::string_view name);

} // namespace lumvexa
