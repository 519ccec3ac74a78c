#pragma once

// The EXIF orientation of a stored picture: the one rule by which every part of the application
// turns the pixels a file holds into the picture as it is shown.

#include "core/result.h"
#include "image_core/decoded_image.h"
#include "image_core/vips_handle.h"

namespace lumvexa::image_core {

// A quarter-turn rotation clockwise, then mirrors across the result's axes: left–right first,
// then top–bottom.
struct Turn {
    int degrees { 0 }; // 0, 90, 180 or 270
    bool flip_horizontal { false };
    bool flip_vertical { false };
};

// The EXIF orientation tag (1 to 8) of a loaded image; 1 when it has none or another value.
[[nodiscard]] int orientation_of(VipsImage* image);

// The turn that shows a picture stored with EXIF orientation `orientation` (1 to 8) upright; no
// turn for 1 and for values outside 1 to 8.
[[nodiscard]] Turn upright_turn(int orientation);

// Whether the picture of orientation `orientation` shows with width and height swapped (5 to 8).
[[nodiscard]] bool swaps_sides(int orientation);

// Turns `image` in place; false with libvips' error set when that fails.
[[nodiscard]] bool apply_turn(VipsImagePtr& image, Turn const&);

// `image` turned, in its own pixel layout. Fails with libvips' error text.
[[nodiscard]] Result<DecodedImage> apply_turn(DecodedImage const& image, Turn const&);

} // namespace lumvexa::image_core
