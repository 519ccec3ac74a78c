#pragma once

// An image file handed to libvips' own loaders (thumbnails, previews) only after checking it.

#include "core/result.h"
#include "image_core/image_format.h"

#include <cstdint>
#include <memory>
#include <vips/vips.h>

namespace lumvexa::image_core {

struct CheckedSource {
    std::unique_ptr<VipsSource, decltype(&g_object_unref)> source { nullptr, &g_object_unref };
    ImageFormat format {};
    uint64_t width { 0 };
    uint64_t height { 0 };
    // The EXIF orientation tag (1 to 8), 1 when there is none.
    int orientation { 1 };
};

// A libvips source over `fd` (not taken): the format found from the leading bytes must be one
// libvips reads and the one it picks itself, the header must open, and the image must be within
// the pixel limit (a decompression bomb would take minutes). Fails with the reason, the too-large
// text for an image over the limit. Any thread.
[[nodiscard]] Result<CheckedSource> open_checked_source(int fd);

} // namespace lumvexa::image_core
