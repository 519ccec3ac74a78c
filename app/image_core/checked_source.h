#pragma once

// An image file handed to the decoders (thumbnails, previews) only after checking it.

#include "core/result.h"
#include "image_core/decode_turn.h"
#include "image_core/image_format.h"
#include "image_core/tiff_directory.h"
#include "image_core/vips_handle.h"

#include <cstdint>
#include <memory>
#include <vector>
#include <vips/vips.h>

namespace lumvexa::image_core {

struct CheckedSource {
    std::unique_ptr<VipsSource, decltype(&g_object_unref)> source { nullptr, &g_object_unref };
    ImageFormat format {};
    uint64_t width { 0 };
    uint64_t height { 0 };
    // The EXIF orientation tag (1 to 8), 1 when there is none.
    int orientation { 1 };
    // The copies of the first page at reduced resolutions that a TIFF holds, for a scaled copy.
    std::vector<ReducedTiffImage> reduced;
    // Held while the source is decoded: a large image waits for its turn.
    DecodeTurn turn;
};

// An image of any format the application decodes, checked, with its header read.
struct CheckedImage {
    // BMP and ICO have no decoder of libvips' own: ImageMagick reads them, and whole, and the
    // source stays empty.
    CheckedSource checked;
    // The pixels are decoded as they are asked for.
    VipsImagePtr image;
};

// The image in `fd` (not taken), checked: the format found from the leading bytes decides the
// decoder, and where libvips reads that format itself it must be the one it picks; the header must
// open, and the image must be within the pixel limit (a decompression bomb would take minutes). A
// large image then waits for its decode turn with `urgency`. Fails with the reason, the too-large
// text for an image over the limit. Any thread.
[[nodiscard]] Result<CheckedImage> open_checked_image(int fd, DecodeUrgency urgency);

} // namespace lumvexa::image_core
