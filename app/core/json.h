#pragma once

#include <nlohmann/json.hpp>

namespace lumvexa {

using Json = nlohmann::json;
// Records whose member order is part of a file format.
using OrderedJson = nlohmann::ordered_json;

} // namespace lumvexa
