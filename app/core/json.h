#pragma once

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lumvexa {

// Objects keep their members in the order they were written or read: answers and records come out
// in the order their formats give.
using Json = nlohmann::ordered_json;

// A copy whose objects, at every depth, hold their members in byte order of their keys: for
// values that formats give as maps.
[[nodiscard]] inline Json with_sorted_keys(Json const& value)
{
    if (value.is_array()) {
        Json out = Json::array();
        for (auto const& element : value)
            out.push_back(with_sorted_keys(element));
        return out;
    }
    if (!value.is_object())
        return value;
    std::vector<std::string> keys;
    for (auto const& [key, member] : value.items())
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    Json out = Json::object();
    for (auto const& key : keys)
        out[key] = with_sorted_keys(value.at(key));
    return out;
}

} // namespace lumvexa
