#pragma once

// Encoding of pixels into image files.

#include "core/result.h"
#include "image_core/decoded_image.h"
#include "image_core/image_format.h"
#include "image_core/picture_metadata.h"

#include <cstdint>
#include <string>

namespace lumvexa::image_core {

// JPEG of `width` × `height` 8-bit RGB pixels (row-major, no padding) at `quality` (1 to 100),
// without metadata. Fails with the encoder's error text. Any thread.
[[nodiscard]] Result<std::string> encode_jpeg_rgb(uint8_t const* rgb, uint32_t width, uint32_t height, int quality);

// The formats images are saved in, by file extension: jpg, jpeg, png, gif, bmp, tif, tiff, ico,
// webp (any letter case). Nothing for any other extension.
[[nodiscard]] std::optional<ImageFormat> save_format_from_extension(std::filesystem::path const&);

// `image` encoded in `format` (one of save_format_from_extension's): JPEG from the pixels as 8-bit
// RGB (alpha dropped, not composited) at `jpeg_quality`, WebP lossless, every other format by its
// encoder's defaults from the pixels as they are. JPEG, PNG, TIFF and WebP carry `metadata`
// (PictureMetadata::apply_to); GIF, BMP and ICO carry none. Where the colour profile of the pixels
// cannot go with them (a format without one, a grey profile on a JPEG's RGB), the pixels are
// converted by it to sRGB, which a picture without a profile is read as. A profile that is not of
// the pixels' colour space (that of a CMYK file, whose pixels were converted to sRGB on decoding)
// goes. Fails with the encoder's error text.
[[nodiscard]] Result<std::string> encode_image(DecodedImage const& image, ImageFormat format, int jpeg_quality, PictureMetadata const& metadata);

} // namespace lumvexa::image_core
