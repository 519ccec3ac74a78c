#pragma once

// The language the interface shows, for the texts the native side shows itself (menus,
// notifications). Any thread.

#include <span>
#include <string>
#include <string_view>

namespace lumvexa {

enum class InterfaceLanguage {
    English,
    SimplifiedChinese,
    TraditionalChinese,
};

// The language for the language setting ("en", "zh-Hans", "zh-Hant"; any other follows the system)
// and the user's language tags, most wanted first: the interface's own rule, under which the first
// tag that names a Chinese script or region picks that Chinese, and English stands for the rest.
[[nodiscard]] InterfaceLanguage interface_language(std::string_view language_mode, std::span<std::string const> system_tags);

// The language for the stored setting and this process's locale settings; reads "state.json".
[[nodiscard]] InterfaceLanguage current_interface_language();

} // namespace lumvexa
