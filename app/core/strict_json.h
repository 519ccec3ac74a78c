#pragma once

// A strict reader for JSON files that other programs or older versions wrote: RFC 8259 only (no
// byte-order mark, no comments, no trailing commas), nothing but JSON white space after the value,
// every number a finite 64-bit float, and a bound on nesting. Keys that occur twice are reported
// rather than refused, since formats differ in which duplicates they care about.

#include "core/json.h"
#include "core/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct StrictJson {
    Json value;
    // Every key that occurred again inside its object, as the chain of keys leading to it from the
    // top (array elements appear as their index). The value keeps the last occurrence.
    std::vector<std::vector<std::string>> duplicate_keys;
};

// Reads `text` as one JSON value nested at most `max_depth` arrays and objects deep (the outermost
// counts as one). Fails with a one-line text naming the problem, with its line and column for
// syntax errors. Any thread.
[[nodiscard]] Result<StrictJson> parse_strict_json(std::string_view text, size_t max_depth);

} // namespace lumvexa
