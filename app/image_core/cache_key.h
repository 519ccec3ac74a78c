#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace lumvexa::image_core {

// 64-bit FNV-1a over the parts, each part's bytes followed by one zero byte, as 16 lower-case
// hexadecimal digits. The key of thumbnail files and compare caches. Any thread.
[[nodiscard]] std::string compute_cache_key(std::initializer_list<std::string_view> parts);

} // namespace lumvexa::image_core
