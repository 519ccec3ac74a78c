#pragma once

// The user's languages, taken from the process's locale settings. WebKit shows the page only the
// first of them in navigator.languages, so the bridge hands the page the whole list as well.

#include <span>
#include <string>
#include <vector>

namespace lumvexa {

// Turns POSIX locale names ("zh_TW.UTF-8", "sr_RS@latin") into language tags ("zh-TW", "sr-RS") in
// order, dropping "C", "POSIX" and repeats.
[[nodiscard]] std::vector<std::string> language_tags(std::span<char const* const> locale_names);

// The tags of the user's locale settings (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), most wanted first.
[[nodiscard]] std::vector<std::string> system_language_tags();

} // namespace lumvexa
