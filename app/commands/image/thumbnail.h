#pragma once

// Square JPEG thumbnails of image files, and their cache in the cache folder's "thumbs".

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumvexa {

namespace fs = std::filesystem;

inline constexpr uint32_t DEFAULT_THUMBNAIL_SIZE = 144;
inline constexpr uint32_t MAX_THUMBNAIL_SIZE = 1024;
inline constexpr int THUMBNAIL_JPEG_QUALITY = 85;

// 8-bit RGB pixels, row-major, no padding.
struct ThumbnailImage {
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::vector<uint8_t> rgb;
};

// The fast path: libvips thumbnailing with shrink-on-load and the image's orientation applied,
// scaled so the short side is about `size`, then the centred square of side min(width, height,
// size); transparent areas come out black. Small sources are not enlarged.
[[nodiscard]] Result<ThumbnailImage> create_fast_thumbnail(fs::path const& path, uint32_t size);

// The fallback: full decode turned as the orientation tag says, alpha dropped, the centred square
// (fractional offsets kept) resampled to exactly size × size.
[[nodiscard]] Result<ThumbnailImage> create_fallback_thumbnail(fs::path const& path, uint32_t size);

// The fast path, else one line on standard error and the fallback. Fails with the fallback's text.
[[nodiscard]] Result<ThumbnailImage> create_thumbnail(fs::path const& path, uint32_t size);

// JPEG at quality 85.
[[nodiscard]] Result<std::string> encode_thumbnail_jpeg(ThumbnailImage const&);

// <cache>/thumbs/<key>.jpg for a source signature and an effective size.
[[nodiscard]] fs::path thumbnail_cache_path(std::string const& signature, uint32_t size);

} // namespace lumvexa
