#pragma once

#include <nlohmann/json.hpp>

namespace lumvexa {

// Objects keep their members in the order they were written or read: answers and records come out
// in the order their formats give.
using Json = nlohmann::ordered_json;

} // namespace lumvexa
