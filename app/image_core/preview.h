#pragma once

// A small copy of an image for showing it scaled down: decoded at a reduced size where the format
// allows it (JPEG), so it costs a fraction of a full decode.

#include "core/result.h"

#include <cstdint>
#include <string>

namespace lumvexa::image_core {

// The largest box edge a preview may be asked for.
inline constexpr uint32_t MAX_PREVIEW_BOX = 8192;

struct EncodedPreview {
    std::string bytes;
    // "image/jpeg", or "image/png" for an image with transparency.
    std::string mime;
    uint32_t width { 0 };
    uint32_t height { 0 };
};

// The image in the open file `fd` (which is not taken) turned as its orientation tag says and
// scaled down to fit a `box` × `box` square (never enlarged), without metadata. Fails for box 0,
// for formats libvips cannot read, for content that does not match its format, for images of
// more than 2^28 pixels and for JPEG, PNG, GIF and WebP images that fit the box already (the file
// itself shows them better). Any thread.
[[nodiscard]] Result<EncodedPreview> make_preview(int fd, uint32_t box);

// The image in the open file `fd` (which is not taken) at its full size, turned as its
// orientation tag says, as a PNG of its exact pixels that keeps only the colour profile. Web views
// honour the tag of some files and not of others: a file with one is shown only through this copy.
// Fails for images without the tag (the file itself shows them as they are), for formats libvips
// cannot read and for images of more than 2^28 pixels. Any thread.
[[nodiscard]] Result<EncodedPreview> make_upright_copy(int fd);

} // namespace lumvexa::image_core
