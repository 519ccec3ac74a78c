#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumvexa {

inline constexpr std::string_view PRODUCT_NAME = "Lumvexa";
inline constexpr std::string_view PRODUCT_VERSION = "1.3.5";

// The answer to a version query ("-V", "version" or "--version", optionally with "--json"), line
// feed included, or nothing when `arguments` (program path left out) ask to start the application.
[[nodiscard]] std::optional<std::string> version_answer(std::span<std::string const> arguments);

} // namespace lumvexa
