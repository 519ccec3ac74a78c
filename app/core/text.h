#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace lumvexa {

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// `bytes` as UTF-8 text, each invalid sequence replaced by U+FFFD (one per maximal invalid prefix,
// as the Unicode standard recommends).
[[nodiscard]] std::string to_utf8_lossy(std::string_view bytes);

// The full Unicode lower-case mapping of UTF-8 text (every character, final sigma included).
[[nodiscard]] std::string to_lower_unicode(std::string_view text);

// The system's description of errno `code`, a blank and "(os error N)".
[[nodiscard]] std::string system_error_text(int code);

// Trims Unicode white space from both ends of UTF-8 text.
[[nodiscard]] std::string_view trim_unicode_whitespace(std::string_view text);

// `pattern` with each "{name}" of `values` replaced by its value; other braces are kept as they are.
[[nodiscard]] std::string fill_in(std::string_view pattern, std::initializer_list<std::pair<std::string_view, std::string_view>> values);

} // namespace lumvexa
