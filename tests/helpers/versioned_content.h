#pragma once

// The numbered file contents of the crash-safety test: each version is recognisable whole, so a
// torn file shows at once.

#include <cstdint>
#include <string>

namespace lumvexa::testing {

inline std::string versioned_content(uint64_t version)
{
    std::string const number = std::to_string(version);
    std::string content = "version " + number + "\n";
    content.append(64 * 1024 + (version * 7919) % (192 * 1024), static_cast<char>('a' + version % 26));
    content += "\nend " + number + "\n";
    return content;
}

// The version whose content `text` is exactly, or -1.
inline int64_t version_of(std::string const& text)
{
    if (text.rfind("version ", 0) != 0)
        return -1;
    uint64_t version = 0;
    for (size_t i = 8; i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] < '0' || text[i] > '9' || version > 1'000'000'000)
            return -1;
        version = version * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return text == versioned_content(version) ? static_cast<int64_t>(version) : -1;
}

} // namespace lumvexa::testing
