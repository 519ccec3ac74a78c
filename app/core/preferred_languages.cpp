/*
 * Cuts locale names down to language tags, and feeds GLib's list of the user's locales through the
 * same conversion.
 */
#include "core/preferred_languages.h"

#include <algorithm>
#include <glib.h>
#include <string_view>

namespace lumvexa {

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
        // Compared after the conversion, so "zh_TW.UTF-8" and "zh_TW" leave one "zh-TW", at the
        // place of the first.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(std::move(tag));
    }
    return tags;
}

std::vector<std::string> system_language_tags()
{
    char const* const* names = g_get_language_names();
    std::size_t count = 0;
    // GLib ends the list with a null pointer and keeps ownership of it.
    while (names[count])
        ++count;
    return language_tags({ names, count });
}

} // namespace lumvexa
