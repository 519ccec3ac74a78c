#pragma once

// The headers of BMP files and of the images an icon file (ICO) holds, as far as the choices of the
// decoders depend on them. Read with pread: the file's offset stays.

#include <array>
#include <cstdint>
#include <optional>

namespace lumvexa::image_core {

// Compressions of a device-independent bitmap.
inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

// The info header of a device-independent bitmap.
struct DibHeader {
    // 12 (OS/2 1.x), 40, 52, 56, 64 (OS/2 2.x), 108, 124 or another size.
    uint32_t size { 0 };
    // As stored: not positive in a broken header.
    int32_t width { 0 };
    // Rows, whichever way they are stored; 0 in a broken header.
    uint32_t height { 0 };
    uint16_t bit_count { 0 };
    // BI_RGB for the 12-byte header, which names none.
    uint32_t compression { BI_RGB };
    // Rows stored top row first (a negative height).
    bool top_down { false };
    // The bits of red, green, blue and alpha in a 16- or 32-bit pixel: those BI_BITFIELDS gives (of
    // alpha, from the 56-byte header on), else 5 bits each of a 16-bit pixel's colours; 0 where none.
    std::array<uint32_t, 4> masks {};
};

// The info header of the BMP file `fd`; nothing when the file is shorter than it.
[[nodiscard]] std::optional<DibHeader> read_bmp_header(int fd);

// The image of an icon file that is shown: the largest, of equal ones the deepest, of equal ones the
// first (as web views and desktop viewers choose).
struct IconEntry {
    // Its place in the icon's directory.
    uint16_t index { 0 };
    // A PNG, else a bitmap without file header.
    bool png { false };
    // Its info header, for a bitmap.
    DibHeader dib;
};

// The shown image of the icon file `fd`; nothing when the directory or that image's first bytes
// cannot be read.
[[nodiscard]] std::optional<IconEntry> shown_icon_entry(int fd);

} // namespace lumvexa::image_core
