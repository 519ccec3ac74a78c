#pragma once

// A small parser for absolute web URLs after the WHATWG URL Standard, enough to compare a link's
// scheme, host and path: special schemes get a lowercased host (international names converted to
// ASCII) and a dot-free, percent-encoded path. Pure; any thread.

#include "core/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

struct WebUrl {
    std::string scheme;
    std::optional<std::string> host;
    std::optional<unsigned> port;
    std::string path;
};

// Fails with the parser's error, e.g. "relative URL without a base", "empty host",
// "invalid port number", "invalid domain character".
[[nodiscard]] Result<WebUrl> parse_web_url(std::string_view text);

} // namespace lumvexa
