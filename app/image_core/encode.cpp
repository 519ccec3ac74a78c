#include "image_core/encode.h"

#include "image_core/pixel_rows.h"

#include <algorithm>
#include <vector>

namespace lumvexa::image_core {

namespace {

Result<std::string> take_buffer(int result, void* buffer, size_t size)
{
    if (result != 0)
        return error(take_vips_error("encoding failed"));
    std::string bytes(static_cast<char const*>(buffer), size);
    g_free(buffer);
    return bytes;
}

// A view of `width` × `height` 8-bit RGB pixels as a libvips image; the pixels must outlive it.
Result<VipsImagePtr> wrap_rgb(uint8_t const* rgb, uint32_t width, uint32_t height)
{
    ensure_vips();
    VipsImagePtr image(vips_image_new_from_memory(rgb, size_t(width) * height * 3, int(width), int(height), 3, VIPS_FORMAT_UCHAR));
    if (!image)
        return error(take_vips_error("encoding failed"));
    image->Type = VIPS_INTERPRETATION_sRGB;
    return image;
}

Result<std::string> save_jpeg(VipsImage* image, int quality, bool strip)
{
    void* buffer = nullptr;
    size_t size = 0;
    int const result = vips_jpegsave_buffer(image, &buffer, &size, "Q", quality, "strip", strip, nullptr);
    return take_buffer(result, buffer, size);
}

// The formats whose files carry a colour profile as libvips writes them (and EXIF and XMP, but for
// TIFF). GIF has a profile of its own that few decoders read; ImageMagick's BMP and ICO have none.
bool holds_colour_profile(ImageFormat format)
{
    return format == ImageFormat::Jpeg || format == ImageFormat::Png || format == ImageFormat::Tiff || format == ImageFormat::WebP;
}

// `image` converted by its colour profile `profile` (of its colour space) to sRGB: 16-bit when its
// samples are, else 8-bit.
Result<DecodedImage> in_srgb(DecodedImage const& image, std::string_view profile)
{
    auto wrapped = TRY(wrap_decoded(image));
    vips_image_set_blob_copy(wrapped.get(), VIPS_META_ICC_NAME, profile.data(), profile.size());
    // Float samples run from 0 to 1 here; the conversion reads them on the 8-bit scale.
    if (image.layout.depth == SampleDepth::F32
        && !replace(wrapped, [](VipsImage* in, VipsImage** out) { return vips_linear1(in, out, 255.0, 0.0, nullptr); }))
        return error(take_vips_error());
    bool const deep = image.layout.depth == SampleDepth::U16;
    if (!replace(wrapped,
            [deep](VipsImage* in, VipsImage** out) { return vips_icc_transform(in, out, "srgb", "embedded", TRUE, "depth", deep ? 16 : 8, nullptr); }))
        return error(take_vips_error());
    return decoded_from(wrapped.get(), { uint8_t(wrapped->Bands), deep ? SampleDepth::U16 : SampleDepth::U8 });
}

// `image` encoded in `format`, with `metadata` where the format holds it, and its colour profile
// only with `with_profile`.
Result<std::string> encode_pixels(DecodedImage const& image, ImageFormat format, int jpeg_quality, PictureMetadata const& metadata, bool with_profile)
{
    bool const with_metadata = holds_colour_profile(format);
    if (format == ImageFormat::Jpeg) {
        std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
        std::vector<uint8_t> row(size_t(image.width) * 4);
        for (uint32_t y = 0; y < image.height; ++y) {
            read_rgba8_row(image, y, row.data());
            uint8_t* out = &rgb[size_t(y) * image.width * 3];
            for (uint32_t x = 0; x < image.width; ++x)
                std::copy_n(&row[x * 4], 3, out + x * 3);
        }
        auto const wrapped = TRY(wrap_rgb(rgb.data(), image.width, image.height));
        metadata.apply_to(wrapped.get(), with_profile);
        return save_jpeg(wrapped.get(), jpeg_quality, false);
    }
    auto const wrapped = TRY(wrap_decoded(image));
    if (with_metadata)
        metadata.apply_to(wrapped.get(), with_profile);
    gboolean const strip = !with_metadata;
    void* buffer = nullptr;
    size_t size = 0;
    int result = -1;
    switch (format) {
    case ImageFormat::Png: result = vips_pngsave_buffer(wrapped.get(), &buffer, &size, "strip", strip, nullptr); break;
    case ImageFormat::Gif: result = vips_gifsave_buffer(wrapped.get(), &buffer, &size, "strip", strip, nullptr); break;
    case ImageFormat::Tiff: result = vips_tiffsave_buffer(wrapped.get(), &buffer, &size, "strip", strip, nullptr); break;
    // Lossless: a turn or a mirror must not cost quality on every save.
    case ImageFormat::WebP: result = vips_webpsave_buffer(wrapped.get(), &buffer, &size, "lossless", TRUE, "strip", strip, nullptr); break;
    case ImageFormat::Bmp: result = vips_magicksave_buffer(wrapped.get(), &buffer, &size, "format", "bmp", "strip", strip, nullptr); break;
    case ImageFormat::Ico: result = vips_magicksave_buffer(wrapped.get(), &buffer, &size, "format", "ico", "strip", strip, nullptr); break;
    default: vips_error("encode", "The image format %s cannot be saved", std::string(format_name(format)).c_str()); break;
    }
    return take_buffer(result, buffer, size);
}

} // namespace

Result<std::string> encode_jpeg_rgb(uint8_t const* rgb, uint32_t width, uint32_t height, int quality)
{
    auto const image = TRY(wrap_rgb(rgb, width, height));
    return save_jpeg(image.get(), quality, true);
}

std::optional<ImageFormat> save_format_from_extension(std::filesystem::path const& path)
{
    auto const format = format_from_extension(path);
    switch (format.value_or(ImageFormat::Pnm)) {
    case ImageFormat::Jpeg:
    case ImageFormat::Png:
    case ImageFormat::Gif:
    case ImageFormat::Bmp:
    case ImageFormat::Tiff:
    case ImageFormat::Ico:
    case ImageFormat::WebP:
        return format;
    default:
        return std::nullopt;
    }
}

Result<std::string> encode_image(DecodedImage const& image, ImageFormat format, int jpeg_quality, PictureMetadata const& metadata)
{
    auto const profile = metadata.icc_profile();
    auto const space = profile_space(profile);
    bool const of_the_pixels = (space == ProfileSpace::Rgb && image.layout.channels >= 3) || (space == ProfileSpace::Grey && image.layout.channels <= 2);
    if (!of_the_pixels)
        return encode_pixels(image, format, jpeg_quality, metadata, false);
    // A JPEG is written in RGB, which a grey profile does not describe.
    if (holds_colour_profile(format) && !(format == ImageFormat::Jpeg && space == ProfileSpace::Grey))
        return encode_pixels(image, format, jpeg_quality, metadata, true);
    auto const converted = TRY(in_srgb(image, profile));
    return encode_pixels(converted, format, jpeg_quality, metadata, false);
}

} // namespace lumvexa::image_core
