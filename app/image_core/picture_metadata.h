#pragma once

// The metadata of a picture file that goes with its pixels when they are rewritten turned upright:
// the colour profile, EXIF and XMP, and the resolution. The orientation becomes 1 and the EXIF
// thumbnail, a picture of the pixels as they were, goes.

#include "image_core/vips_handle.h"

#include <string_view>

namespace lumvexa::image_core {

// The colour space of an ICC profile's pixel data, from its header.
enum class ProfileSpace {
    None, // no profile, or too short for a header
    Rgb,
    Grey,
    Other, // CMYK, Lab and the rest
};

[[nodiscard]] ProfileSpace profile_space(std::string_view profile);

class PictureMetadata {
public:
    // What the loaded image `image` carries, its XMP orientation set to 1.
    [[nodiscard]] static PictureMetadata of(VipsImage* image);

    // The colour profile; empty for none.
    [[nodiscard]] std::string_view icc_profile() const;

    // The pixels now stand across the stored ones: the horizontal and vertical resolution swap.
    void turn_across();

    // Puts the metadata on `image`, the colour profile only with `with_profile`, and orientation 1.
    // libvips writes the EXIF block again from its fields on saving, with the image's size and
    // orientation, and without a thumbnail.
    void apply_to(VipsImage* image, bool with_profile) const;

private:
    explicit PictureMetadata(VipsImagePtr fields, double horizontal_resolution, double vertical_resolution);

    // An image of no pixels holding the fields kept.
    VipsImagePtr m_fields;
    double m_horizontal_resolution;
    double m_vertical_resolution;
};

} // namespace lumvexa::image_core
