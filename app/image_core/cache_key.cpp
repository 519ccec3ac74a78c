/*
 * Folds the parts byte by byte into a 64-bit state and prints it at a fixed width, so the text is
 * as long for small hashes.
 */
#include "image_core/cache_key.h"

#include <cstdint>
#include <cstdio>

namespace lumvexa::image_core {

std::string compute_cache_key(std::initializer_list<std::string_view> parts)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    auto const mix = [&](uint8_t byte) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    };
    for (auto const part : parts) {
        for (char const c : part)
            mix(uint8_t(c));
        mix(0);
    }
    // Room for the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace lumvexa::image_core
