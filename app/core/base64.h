#pragma once

// Standard Base64 (RFC 4648 alphabet, with padding).

#include "core/result.h"

#include <string>
#include <string_view>

namespace lumvexa {

[[nodiscard]] std::string base64_encode(std::string_view bytes);

// Accepts only canonical padded text: a length that is a multiple of four, the standard alphabet,
// "=" only at the end. Fails with a short description of the first fault.
[[nodiscard]] Result<std::string> base64_decode(std::string_view text);

} // namespace lumvexa
