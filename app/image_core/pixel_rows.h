#pragma once

#include "image_core/decoded_image.h"

#include <cstdint>

namespace lumvexa::image_core {

enum class Alpha {
    Keep,
    Opaque, // set to 255: the alpha channel is dropped without compositing
};

// Row `y` of `image` as 8-bit RGBA into `out` (width × 4 bytes): grey is copied into R, G and B,
// a missing alpha becomes 255, 16-bit samples are rounded to v / 257, float samples are clamped to
// 0 … 1 and scaled to 0 … 255.
void read_rgba8_row(DecodedImage const& image, uint32_t y, uint8_t* out, Alpha alpha = Alpha::Keep);

} // namespace lumvexa::image_core
