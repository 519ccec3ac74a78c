#pragma once

#include "core/product.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumvexa {

// The answer to a version query ("-V", "version" or "--version", optionally with "--json"), line
// feed included, or nothing when `arguments` (program path left out) ask to start the application.
[[nodiscard]] std::optional<std::string> version_answer(std::span<std::string const> arguments);

} // namespace lumvexa
