#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace lumvexa::host {

// One file of the built interface, gzip-compressed at build time.
struct EmbeddedAsset {
    std::string_view path; // from the site root, "/index.html"
    std::string_view mime;
    std::span<unsigned char const> gzip;
    size_t size; // uncompressed
};

[[nodiscard]] std::span<EmbeddedAsset const> embedded_assets();

} // namespace lumvexa::host
