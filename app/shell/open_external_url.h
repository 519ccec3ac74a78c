#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace lumvexa {

// The web link that `open_external_url` may open: `text` trimmed of white space, parsed as an
// absolute URL and written in its normal form (scheme and host in lower case, no default port,
// at least "/" as path). Fails with "Invalid URL" or "Only http and https URLs can be opened".
[[nodiscard]] Result<std::string> normalize_web_url(std::string_view text);

} // namespace lumvexa
