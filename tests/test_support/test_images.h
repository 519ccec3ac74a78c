#pragma once

// Tiny image files written by tests through libvips: pixels from a function, any of the layouts the
// application decodes, saved by file suffix (".png", ".jpg[Q=95]", ".gif" ...).

#include "image_core/vips_handle.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

// The `bytes` low bytes of `value`, lowest first.
inline std::string little_endian(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

// A GIF whose logical screen claims `width` × `height` pixels, of one frame of 1 × 1 pixel, or with
// `frame_pixels` false of the frame's descriptor alone (38 bytes).
inline std::string gif_claiming(uint16_t width, uint16_t height, bool frame_pixels = true)
{
    std::string const screen = "GIF89a" + little_endian(width, 2) + little_endian(height, 2) + std::string("\x80\0\0", 3);
    std::string const colours("\0\0\0\xff\xff\xff", 6);
    std::string const control("\x21\xf9\x04\0\0\0\0\0", 8);
    std::string const frame = "," + little_endian(0, 4) + little_endian(1, 2) + little_endian(1, 2) + std::string(1, '\0');
    return screen + colours + control + frame + (frame_pixels ? std::string("\x02\x02\x44\x01\0", 5) : "") + ";";
}

// The red, green, blue and alpha masks of a BMP's pixels stored as bit fields.
using BmpMasks = std::array<uint32_t, 4>;
inline constexpr BmpMasks XRGB8888 { 0xff0000, 0xff00, 0xff, 0 };

// A BMP of `width` × `height` with the pixel data `pixels` of `bit_count`-bit pixels, whose info
// header has `header_size` bytes (40 or more; libvips saves no BMP here). With `masks` the pixels are
// bit fields: the colour masks after a 40-byte header or inside a longer one, alpha from the
// 56-byte one on.
inline std::string bmp_file(uint32_t header_size, uint16_t bit_count, std::optional<BmpMasks> masks, uint32_t width, uint32_t height,
    std::string const& pixels)
{
    std::string info = little_endian(header_size, 4) + little_endian(width, 4) + little_endian(height, 4) + little_endian(1, 2)
        + little_endian(bit_count, 2) + little_endian(masks ? 3 : 0, 4) + little_endian(uint32_t(pixels.size()), 4) + little_endian(2835, 4)
        + little_endian(2835, 4) + little_endian(0, 4) + little_endian(0, 4);
    std::string fields;
    for (size_t i = 0; masks && i < (header_size >= 56 ? 4 : 3); ++i)
        fields += little_endian((*masks)[i], 4);
    if (header_size > 40)
        info += fields;
    info.resize(header_size, '\0');
    if (header_size == 40)
        info += fields;
    uint32_t const offset = 14 + uint32_t(info.size());
    return "BM" + little_endian(offset + uint32_t(pixels.size()), 4) + little_endian(0, 4) + little_endian(offset, 4) + info + pixels;
}

// A BMP of one row of `bit_count`-bit pixels of the `values` given, stored as the bit fields of
// `masks` (as bmp_file writes them), or as 5-5-5 colours of 16-bit pixels without masks.
inline std::string bmp_of_values(uint32_t header_size, uint16_t bit_count, std::optional<BmpMasks> masks, std::vector<uint32_t> const& values)
{
    std::string row;
    for (auto const value : values)
        row += little_endian(value, bit_count / 8);
    row.resize((row.size() + 3) / 4 * 4, '\0');
    return bmp_file(header_size, bit_count, masks, uint32_t(values.size()), 1, row);
}

// A 24-bit BMP of `width` × `height` with the pixel data `pixels`.
inline std::string bmp_with(uint32_t width, uint32_t height, std::string const& pixels)
{
    return bmp_file(40, 24, std::nullopt, width, height, pixels);
}

// A `width` × `height` BMP (as bmp_file makes it: 24-bit, or with `bitfields` 32-bit X8R8G8B8) of
// one colour (`blue`, `green`, `red`), bottom row first, rows padded to four bytes.
inline std::string bmp_of_one_colour(uint32_t header_size, bool bitfields, uint32_t width, uint32_t height, uint8_t blue, uint8_t green,
    uint8_t red)
{
    std::string row;
    for (uint32_t x = 0; x < width; ++x)
        row += std::string { char(blue), char(green), char(red) } + (bitfields ? std::string(1, '\0') : std::string());
    row.resize((row.size() + 3) / 4 * 4, '\0');
    std::string pixels;
    for (uint32_t y = 0; y < height; ++y)
        pixels += row;
    return bmp_file(header_size, bitfields ? 32 : 24, bitfields ? std::optional(XRGB8888) : std::nullopt, width, height, pixels);
}

// A 3 × 2 24-bit BMP, bottom row first, rows padded to four bytes.
inline std::string bmp_of_3x2()
{
    return bmp_with(3, 2, std::string(2 * 12, '\x40'));
}

// One image of an icon file: a PNG, or a bitmap without its file header.
struct IconImage {
    uint8_t width;
    uint8_t height;
    uint16_t bit_count;
    std::string data;
};

// An icon file (ICO) of `images`, in this order.
inline std::string icon_of(std::vector<IconImage> const& images)
{
    std::string directory = little_endian(0, 2) + little_endian(1, 2) + little_endian(uint32_t(images.size()), 2);
    std::string body;
    uint32_t const first = 6 + 16 * uint32_t(images.size());
    for (auto const& image : images) {
        directory += std::string { char(image.width), char(image.height), 0, 0 } + little_endian(1, 2) + little_endian(image.bit_count, 2)
            + little_endian(uint32_t(image.data.size()), 4) + little_endian(first + uint32_t(body.size()), 4);
        body += image.data;
    }
    return directory + body;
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

// One image of a TIFF that tiff_of writes: 8-bit RGB of one colour.
struct TiffImage {
    uint32_t width;
    uint32_t height;
    std::array<uint8_t, 3> colour;
    // NewSubfileType: 1 marks a reduced-resolution copy, 2 a page of a document.
    uint32_t subfile_type { 0 };
};

// An uncompressed TIFF of `pages` in its chain of directories, the first of them with the
// `sub_images` (SubIFDs); in big-endian byte order with `big_endian`.
inline std::string tiff_of(std::vector<TiffImage> const& pages, std::vector<TiffImage> const& sub_images = {}, bool big_endian = false)
{
    auto const number = [big_endian](uint32_t value, int bytes) {
        auto text = little_endian(value, bytes);
        return big_endian ? std::string(text.rbegin(), text.rend()) : text;
    };
    // A short sits at the start of its entry's four bytes.
    auto const entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        return number(tag, 2) + number(type, 2) + number(count, 4) + (type == 3 && count == 1 ? number(value, 2) + std::string(2, '\0') : number(value, 4));
    };
    std::string file = (big_endian ? "MM" : "II") + number(42, 2) + number(0, 4);
    // Writes the pixels and directory of `image`; answers where the directory starts and where its
    // offset of the next one is.
    auto const put = [&](TiffImage const& image, std::vector<uint32_t> const& subs) {
        auto const pixels = uint32_t(file.size());
        for (uint32_t i = 0; i < image.width * image.height; ++i)
            file += std::string(image.colour.begin(), image.colour.end());
        auto const bits = uint32_t(file.size());
        file += number(8, 2) + number(8, 2) + number(8, 2);
        auto subs_at = uint32_t(file.size());
        for (auto const sub : subs)
            file += number(sub, 4);
        if (subs.size() == 1)
            subs_at = subs[0];
        file.resize((file.size() + 1) / 2 * 2, '\0');
        auto const directory = uint32_t(file.size());
        std::string entries = entry(254, 4, 1, image.subfile_type) + entry(256, 4, 1, image.width) + entry(257, 4, 1, image.height)
            + entry(258, 3, 3, bits) + entry(259, 3, 1, 1) + entry(262, 3, 1, 2) + entry(273, 4, 1, pixels) + entry(277, 3, 1, 3)
            + entry(278, 4, 1, image.height) + entry(279, 4, 1, image.width * image.height * 3);
        if (!subs.empty())
            entries += entry(330, 13, uint32_t(subs.size()), subs_at);
        file += number(uint32_t(entries.size() / 12), 2) + entries + number(0, 4);
        return std::pair { directory, uint32_t(file.size() - 4) };
    };
    std::vector<uint32_t> subs;
    for (auto const& image : sub_images)
        subs.push_back(put(image, {}).first);
    uint32_t link = 4;
    for (size_t i = 0; i < pages.size(); ++i) {
        auto const [directory, next] = put(pages[i], i == 0 ? subs : std::vector<uint32_t> {});
        file.replace(link, 4, number(directory, 4));
        link = next;
    }
    return file;
}

} // namespace lumvexa::testing
