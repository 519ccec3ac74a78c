#pragma once

// The JSON text that lumvexa-cli reads and writes: its own writer (fixed layouts, exact number
// and string forms) over nlohmann values, and a reader that bounds nesting.

#include "automation/expected.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lumvexa::cli {

// Objects whose members are written in ascending byte order of their keys.
using Json = nlohmann::json;
// Objects whose members are written in the order they were added.
using OrderedJson = nlohmann::ordered_json;

enum class Layout {
    Pretty,  // one member or element a line, two spaces per level; [] and {} when empty
    Compact, // no blank between tokens
};

// Writes `value` as JSON text without a trailing line feed. Fails, with a description, when a
// string holds bytes that are not UTF-8.
Expected<std::string, std::string> write_json(Json const& value, Layout layout);
Expected<std::string, std::string> write_json(OrderedJson const& value, Layout layout);

// The shortest decimal that reads back as `value` (finite): plain with at least one fraction digit
// when the decimal exponent is within -5..15 (1.0, 0.00001), else 1.5e-7 or 1e+16.
std::string format_double(double value);

// The shortest plain decimal that reads back as `value` (finite), without exponent and without a
// fraction for a whole number: 3, 0.5, -2, 0.0000001.
std::string format_plain_number(double value);

enum class DuplicateKeys {
    Allow,
    RejectAtTop,
};

// Reads one JSON value; only JSON blanks may surround it. Arrays and objects nest at most 128 deep.
// The error describes the fault and, where known, its line and column.
Expected<Json, std::string> parse_json(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::Allow);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

} // namespace lumvexa::cli
