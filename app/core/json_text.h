#pragma once

// JSON text of files that other programs read byte for byte: the layout and the number forms are
// fixed here rather than left to the JSON library.

#include "core/json.h"

#include <string>

namespace lumvexa {

enum class JsonLayout {
    Pretty,  // one member or element a line, two spaces per level; [] and {} when empty
    Compact, // nothing between tokens
};

// `value` as JSON text without a trailing line feed. Strings are escaped as JSON requires and
// otherwise written as UTF-8 (invalid bytes replaced by U+FFFD); floats as json_number_text gives
// them, a float that is not finite as null.
[[nodiscard]] std::string json_text(Json const& value, JsonLayout layout);

// The fewest significant digits that read back as `value` (finite): plain, with at least one
// fraction digit, when the decimal exponent lies in -5..15 (1.0, 0.00001, 1000000000000000.0),
// else one digit, the others after a point, and the exponent (1e+16, 1.5e-7).
[[nodiscard]] std::string json_number_text(double value);

} // namespace lumvexa
