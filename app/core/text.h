#pragma once

#include <string>
#include <string_view>

namespace lumvexa {

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// `text` with each maximal invalid UTF-8 subsequence replaced by U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view text);

// The system's description of errno `code`, a blank and "(os error N)".
[[nodiscard]] std::string system_error_text(int code);

// Trims Unicode white space from both ends of UTF-8 text.
[[nodiscard]] std::string_view trim_unicode_whitespace(std::string_view text);

} // namespace lumvexa
