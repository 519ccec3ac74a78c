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

} // namespace

Result<std::string> encode_jpeg_rgb(uint8_t const* rgb, uint32_t width, uint32_t height, int quality)
{
    ensure_vips();
    VipsImagePtr image(vips_image_new_from_memory(rgb, size_t(width) * height * 3, int(width), int(height), 3, VIPS_FORMAT_UCHAR));
    if (!image)
        return error(take_vips_error("encoding failed"));
    image->Type = VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    size_t size = 0;
    int const result = vips_jpegsave_buffer(image.get(), &buffer, &size, "Q", quality, "strip", TRUE, nullptr);
    return take_buffer(result, buffer, size);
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

Result<std::string> encode_image(DecodedImage const& image, ImageFormat format, int jpeg_quality)
{
    if (format == ImageFormat::Jpeg) {
        std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
        std::vector<uint8_t> row(size_t(image.width) * 4);
        for (uint32_t y = 0; y < image.height; ++y) {
            read_rgba8_row(image, y, row.data());
            uint8_t* out = &rgb[size_t(y) * image.width * 3];
            for (uint32_t x = 0; x < image.width; ++x)
                std::copy_n(&row[x * 4], 3, out + x * 3);
        }
        return encode_jpeg_rgb(rgb.data(), image.width, image.height, jpeg_quality);
    }
    auto const wrapped = TRY(wrap_decoded(image));
    void* buffer = nullptr;
    size_t size = 0;
    int result = -1;
    switch (format) {
    case ImageFormat::Png: result = vips_pngsave_buffer(wrapped.get(), &buffer, &size, "strip", TRUE, nullptr); break;
    case ImageFormat::Gif: result = vips_gifsave_buffer(wrapped.get(), &buffer, &size, "strip", TRUE, nullptr); break;
    case ImageFormat::Tiff: result = vips_tiffsave_buffer(wrapped.get(), &buffer, &size, "strip", TRUE, nullptr); break;
    // Lossless: a turn or a mirror must not cost quality on every save.
    case ImageFormat::WebP: result = vips_webpsave_buffer(wrapped.get(), &buffer, &size, "lossless", TRUE, "strip", TRUE, nullptr); break;
    case ImageFormat::Bmp: result = vips_magicksave_buffer(wrapped.get(), &buffer, &size, "format", "bmp", "strip", TRUE, nullptr); break;
    case ImageFormat::Ico: result = vips_magicksave_buffer(wrapped.get(), &buffer, &size, "format", "ico", "strip", TRUE, nullptr); break;
    default: vips_error("encode", "The image format %s cannot be saved", std::string(format_name(format)).c_str()); break;
    }
    return take_buffer(result, buffer, size);
}

} // namespace lumvexa::image_core
