#pragma once

// Tiny image files written by tests through libvips: pixels from a function, any of the layouts the
// application decodes, saved by file suffix (".png", ".jpg[Q=95]", ".gif" ...).

#include "image_core/vips_handle.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lumvexa::testing {

// Sample value of channel `c` at (x, y).
using PixelFunction = std::function<double(uint32_t x, uint32_t y, int c)>;

inline image_core::VipsImagePtr make_vips_image(uint32_t width, uint32_t height, int channels, PixelFunction const& pixel,
    VipsBandFormat format = VIPS_FORMAT_UCHAR)
{
    image_core::ensure_vips();
    std::vector<double> samples(size_t(width) * height * channels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                samples[(size_t(y) * width + x) * channels + c] = pixel(x, y, c);
    image_core::VipsImagePtr doubles(vips_image_new_from_memory_copy(samples.data(), samples.size() * sizeof(double), int(width), int(height), channels, VIPS_FORMAT_DOUBLE));
    VipsImage* cast = nullptr;
    if (!doubles || vips_cast(doubles.get(), &cast, format, nullptr) != 0)
        throw std::runtime_error(image_core::take_vips_error());
    image_core::VipsImagePtr image(cast);
    bool const grey = channels <= 2;
    image->Type = format == VIPS_FORMAT_USHORT ? (grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16)
        : format == VIPS_FORMAT_FLOAT          ? VIPS_INTERPRETATION_scRGB
                                               : (grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    return image;
}

// Saves `image` to `path`; `options` is libvips' "[...]" suffix, e.g. "[Q=95]".
inline void save_vips_image(VipsImage* image, std::filesystem::path const& path, std::string const& options = "")
{
    if (vips_image_write_to_file(image, (path.string() + options).c_str(), nullptr) != 0)
        throw std::runtime_error(image_core::take_vips_error());
}

inline void write_image(std::filesystem::path const& path, uint32_t width, uint32_t height, int channels, PixelFunction const& pixel,
    VipsBandFormat format = VIPS_FORMAT_UCHAR, std::string const& options = "")
{
    auto const image = make_vips_image(width, height, channels, pixel, format);
    save_vips_image(image.get(), path, options);
}

// Writes the picture that shows as `upright` (`width` × `height`) once turned as EXIF orientation
// `orientation` (1 to 8) says: the stored pixels are the picture turned back, the tag says how.
inline void write_oriented_image(std::filesystem::path const& path, uint32_t width, uint32_t height, int channels, PixelFunction const& upright,
    int orientation, std::string const& options = "")
{
    bool const swapped = orientation >= 5;
    uint32_t const stored_width = swapped ? height : width;
    uint32_t const stored_height = swapped ? width : height;
    // Where the stored pixel (x, y) shows, by the tag's own definitions.
    auto const shown = [&](uint32_t x, uint32_t y) -> std::pair<uint32_t, uint32_t> {
        uint32_t const right = stored_width - 1 - x;
        uint32_t const bottom = stored_height - 1 - y;
        switch (orientation) {
        case 2: return { right, y };
        case 3: return { right, bottom };
        case 4: return { x, bottom };
        case 5: return { y, x };
        case 6: return { bottom, x };
        case 7: return { bottom, right };
        case 8: return { y, right };
        default: return { x, y };
        }
    };
    auto const image = make_vips_image(stored_width, stored_height, channels, [&](uint32_t x, uint32_t y, int c) {
        auto const [ux, uy] = shown(x, y);
        return upright(ux, uy, c);
    });
    vips_image_set_int(image.get(), VIPS_META_ORIENTATION, orientation);
    save_vips_image(image.get(), path, options);
}

// An RGB image of grey noise, made and saved quickly at any size.
inline void write_noise_image(std::filesystem::path const& path, int width, int height, int seed)
{
    image_core::ensure_vips();
    VipsImage* noise = nullptr;
    VipsImage* bands = nullptr;
    VipsImage* pixels = nullptr;
    if (vips_gaussnoise(&noise, width, height, "mean", 128.0, "sigma", 40.0, "seed", seed, nullptr) != 0)
        throw std::runtime_error(image_core::take_vips_error());
    image_core::VipsImagePtr const owned_noise(noise);
    VipsImage* copies[] = { noise, noise, noise };
    if (vips_bandjoin(copies, &bands, 3, nullptr) != 0)
        throw std::runtime_error(image_core::take_vips_error());
    image_core::VipsImagePtr const owned_bands(bands);
    if (vips_cast_uchar(bands, &pixels, nullptr) != 0)
        throw std::runtime_error(image_core::take_vips_error());
    image_core::VipsImagePtr const owned_pixels(pixels);
    save_vips_image(pixels, path);
}

// A gradient with some structure in every channel.
inline double pattern(uint32_t x, uint32_t y, int c)
{
    return double((x * 7 + y * 13 + c * 50) % 256);
}

// Reads an image back as 8-bit samples (any layout), for checks.
struct LoadedPixels {
    int width { 0 };
    int height { 0 };
    int bands { 0 };
    std::vector<uint8_t> samples;
    uint8_t at(int x, int y, int c) const { return samples[(size_t(y) * width + x) * bands + c]; }
};

inline LoadedPixels load_pixels(std::filesystem::path const& path)
{
    image_core::ensure_vips();
    image_core::VipsImagePtr image(vips_image_new_from_file(path.c_str(), nullptr));
    if (!image)
        throw std::runtime_error(image_core::take_vips_error());
    VipsImage* cast = nullptr;
    if (vips_cast_uchar(image.get(), &cast, nullptr) != 0)
        throw std::runtime_error(image_core::take_vips_error());
    image_core::VipsImagePtr pixels(cast);
    size_t size = 0;
    void* memory = vips_image_write_to_memory(pixels.get(), &size);
    LoadedPixels loaded { pixels->Xsize, pixels->Ysize, pixels->Bands, std::vector<uint8_t>(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + size) };
    g_free(memory);
    return loaded;
}

// A PNG whose header claims `width` × `height` RGBA pixels, followed by one tiny data chunk: a
// decompression bomb as far as any decoder trusting the header is concerned.
inline std::string png_claiming(uint32_t width, uint32_t height)
{
    auto const crc = [](std::string_view bytes) {
        uint32_t value = 0xffffffffu;
        for (unsigned char const b : bytes) {
            value ^= b;
            for (int k = 0; k < 8; ++k)
                value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1u)));
        }
        return ~value;
    };
    auto const be32 = [](uint32_t v) { return std::string { char(v >> 24), char(v >> 16), char(v >> 8), char(v) }; };
    auto const chunk = [&](std::string const& type, std::string const& data) { return be32(uint32_t(data.size())) + type + data + be32(crc(type + data)); };
    std::string const header = be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // A zlib stream of a few zero bytes.
    std::string const data("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

// The file `save` (a vips_*save_buffer operation) makes of `image`.
inline std::string saved_bytes(VipsImage* image, int (*save)(VipsImage*, void**, size_t*, ...))
{
    void* buffer = nullptr;
    size_t length = 0;
    if (save(image, &buffer, &length, nullptr) != 0)
        throw std::runtime_error(image_core::take_vips_error());
    std::string bytes(static_cast<char const*>(buffer), length);
    g_free(buffer);
    return bytes;
}

// A small JPEG whose frame header claims `width` × `height` pixels: a bomb to any decoder that
// trusts the header.
inline std::string jpeg_claiming(uint16_t width, uint16_t height)
{
    auto bytes = saved_bytes(make_vips_image(8, 8, 3, pattern).get(), vips_jpegsave_buffer);
    // The baseline frame header: marker, length, precision, then height and width.
    auto const frame = bytes.find("\xff\xc0");
    if (frame == std::string::npos)
        throw std::runtime_error("no baseline frame header");
    bytes.replace(frame + 5, 4, std::string { char(height >> 8), char(height), char(width >> 8), char(width) });
    return bytes;
}

// A 24-bit BMP of `width` × `height` with the pixel data `pixels` (libvips saves no BMP here).
inline std::string bmp_with(uint32_t width, uint32_t height, std::string const& pixels)
{
    auto const le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xff);
        return out;
    };
    return "BM" + le(54 + uint32_t(pixels.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(width, 4) + le(height, 4) + le(1, 2)
        + le(24, 2) + le(0, 4) + le(uint32_t(pixels.size()), 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) + pixels;
}

// A 3 × 2 24-bit BMP, bottom row first, rows padded to four bytes.
inline std::string bmp_of_3x2()
{
    return bmp_with(3, 2, std::string(2 * 12, '\x40'));
}

// A tiny HEIC whose image's header ('ispe' property) claims `width` × `height` pixels.
inline std::string heic_claiming(uint32_t width, uint32_t height)
{
    auto bytes = saved_bytes(make_vips_image(64, 64, 3, [](uint32_t, uint32_t, int) { return 128.0; }).get(), vips_heifsave_buffer);
    auto const property = bytes.find("ispe");
    if (property == std::string::npos)
        throw std::runtime_error("no image size property");
    auto const be32 = [](uint32_t v) { return std::string { char(v >> 24), char(v >> 16), char(v >> 8), char(v) }; };
    // The box type, its version and flags, then width and height.
    bytes.replace(property + 8, 8, be32(width) + be32(height));
    return bytes;
}

} // namespace lumvexa::testing
