#pragma once

// The language the interface shows, for the texts the native side shows itself (menus,
// notifications). Any thread.

#include "core/preferred_languages.h"

#include <span>
#include <string>
#include <string_view>

namespace lumvexa {

// The language for the language setting ("en", "zh-Hans", "zh-Hant"; any other follows the system)
// and the user's language tags, most wanted first.
[[nodiscard]] InterfaceLanguage interface_language(std::string_view language_mode, std::span<std::string const> system_tags);

// The language for the stored setting and this process's locale settings; reads "state.json".
[[nodiscard]] InterfaceLanguage current_interface_language();

} // namespace lumvexa
