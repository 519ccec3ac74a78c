#pragma once

// The application's name and version. The version is the project's, from version.json, handed in
// by the build.

#include <string_view>

namespace lumvexa {

inline constexpr std::string_view PRODUCT_NAME = "Lumvexa";
extern std::string_view const PRODUCT_VERSION;

} // namespace lumvexa
