#include "image_core/web_view_formats.h"

#include "image_core/bitmap_headers.h"
#include "image_core/decoded_image.h"

#include <bit>

namespace lumvexa::image_core {

namespace {

bool palette_or_rgb(uint16_t bit_count)
{
    return bit_count == 1 || bit_count == 4 || bit_count == 8 || bit_count == 24;
}

// The web view widens a bit field narrower than 8 bits by a shift alone: the largest value of 5 bits
// reads 248 of 255, of 4 bits 240. Alike enough where every colour keeps 5 bits or more, and alpha,
// short of which opaque pixels show translucent, all 8.
bool fields_read_alike(DibHeader const& dib)
{
    auto const bits = [&](size_t channel) { return std::popcount(dib.masks[channel]); };
    return bits(0) >= 5 && bits(1) >= 5 && bits(2) >= 5 && (dib.masks[3] == 0 || bits(3) >= 8);
}

// The bitmaps of a BMP file the web view reads as ImageMagick does.
bool bmp_decodes(DibHeader const& dib)
{
    switch (dib.size) {
    case 12:
        return palette_or_rgb(dib.bit_count);
    case 40:
    case 108:
    case 124:
        break;
    case 52:
    case 56:
    case 64:
        // Read as OS/2 headers: only uncompressed bitmaps of up to 24 bits read alike.
        return dib.compression == BI_RGB && palette_or_rgb(dib.bit_count);
    default:
        return false;
    }
    switch (dib.compression) {
    case BI_RGB:
        // The fourth byte of 32-bit pixels: both read it as alpha behind the 40-byte header only.
        return palette_or_rgb(dib.bit_count) || dib.bit_count == 16 || (dib.bit_count == 32 && dib.size == 40);
    case BI_RLE8:
        return dib.bit_count == 8 && !dib.top_down;
    case BI_RLE4:
        return dib.bit_count == 4 && !dib.top_down;
    case BI_BITFIELDS:
        return (dib.bit_count == 16 || dib.bit_count == 32) && fields_read_alike(dib);
    default:
        return false;
    }
}

// The bitmaps inside icons the web view reads as ImageMagick does.
bool icon_bitmap_decodes(DibHeader const& dib)
{
    return dib.size == 40 && dib.compression == BI_RGB
        && (dib.bit_count == 4 || dib.bit_count == 8 || dib.bit_count == 24 || dib.bit_count == 32);
}

} // namespace

bool web_view_decodes(int fd)
{
    auto const format = format_at_start(fd);
    if (!format)
        return false;
    switch (*format) {
    case ImageFormat::Png:
    case ImageFormat::Jpeg:
    case ImageFormat::Gif:
    case ImageFormat::WebP:
    case ImageFormat::Avif:
        return true;
    case ImageFormat::Bmp: {
        auto const dib = read_bmp_header(fd);
        return dib && bmp_decodes(*dib);
    }
    case ImageFormat::Ico: {
        auto const entry = shown_icon_entry(fd);
        return entry && (entry->png || icon_bitmap_decodes(entry->dib));
    }
    default:
        return false;
    }
}

} // namespace lumvexa::image_core
