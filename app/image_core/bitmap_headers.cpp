/*
 * Reads just enough of a BMP or icon file, through an open descriptor, to describe the image
 * without decoding its pixels. Both entry points end in the same DIB header parser: a BMP's header
 * sits at a fixed offset, while an icon's is found through its directory, after one entry has been
 * chosen. Reads too short for the required fields give nullopt.
 */
#include "image_core/bitmap_headers.h"

#include "core/files.h"

#include <array>
#include <climits>
#include <span>
#include <vector>

namespace lumvexa::image_core {

namespace {

// The file header before a BMP's info header.
constexpr uint64_t BMP_FILE_HEADER_BYTES = 14;
constexpr size_t ICON_DIRECTORY_BYTES = 6;
constexpr size_t ICON_ENTRY_BYTES = 16;
// The bytes of an info header that say what it holds (of the OS/2 1.x one, all 12), up to the alpha
// mask of the 56-byte one. The colour masks of BI_BITFIELDS are in the same place behind a 40-byte
// header.
constexpr size_t DIB_FIELDS_BYTES = 56;
constexpr size_t DIB_MASKS_AT = 40;
// The OS/2 2.x header, whose compression 3 is no bit fields.
constexpr uint32_t OS2_HEADER_BYTES = 64;

// Assembles the value low byte first, whatever the host's byte order. There is no bounds check, so
// callers must ensure that `at + 1` lies inside the span.
uint16_t u16(std::span<uint8_t const> bytes, size_t at)
{
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

uint32_t u32(std::span<uint8_t const> bytes, size_t at)
{
    return uint32_t(u16(bytes, at)) | uint32_t(u16(bytes, at + 2)) << 16;
}

std::optional<DibHeader> read_dib_header(int fd, uint64_t offset)
{
    std::array<uint8_t, DIB_FIELDS_BYTES> fields {};
    size_t const count = read_at(fd, offset, fields);
    if (count < 12)
        return std::nullopt;
    DibHeader header { .size = u32(fields, 0) };
    // This header form stores 16-bit unsigned dimensions, so 12 bytes suffice and no row order is
    // derived from the height's sign.
    if (header.size == 12) {
        header.width = u16(fields, 4);
        header.height = u16(fields, 6);
        header.bit_count = u16(fields, 10);
        return header;
    }
    if (count < 20)
        return std::nullopt;
    header.width = int32_t(u32(fields, 4));
    auto const height = int32_t(u32(fields, 8));
    header.top_down = height < 0;
    // A stored -480 becomes 480 rows with `top_down` set. INT32_MIN has no positive int32_t
    // counterpart, so negating it would overflow; it yields 0.
    header.height = height == INT32_MIN ? 0 : uint32_t(height < 0 ? -height : height);
    header.bit_count = u16(fields, 14);
    header.compression = u32(fields, 16);
    if (header.compression == BI_BITFIELDS && header.size != OS2_HEADER_BYTES) {
        size_t const masks = header.size >= 56 ? 4 : 3;
        // Takes only masks that were read completely: with 48 bytes available, the masks at 40 and
        // 44 are set and the one at 48 is skipped.
        for (size_t i = 0; i < masks && DIB_MASKS_AT + 4 * (i + 1) <= count; ++i)
            header.masks[i] = u32(fields, DIB_MASKS_AT + 4 * i);
    } else if (header.compression == BI_RGB && header.bit_count == 16) {
        header.masks = { 0x7c00, 0x03e0, 0x001f, 0 };
    }
    return header;
}

} // namespace

std::optional<DibHeader> read_bmp_header(int fd)
{
    return read_dib_header(fd, BMP_FILE_HEADER_BYTES);
}

std::optional<IconEntry> shown_icon_entry(int fd)
{
    std::array<uint8_t, ICON_DIRECTORY_BYTES> head {};
    if (read_at(fd, 0, head) != head.size())
        return std::nullopt;
    uint16_t const count = u16(head, 4);
    std::vector<uint8_t> entries(size_t(count) * ICON_ENTRY_BYTES);
    if (count == 0 || read_at(fd, ICON_DIRECTORY_BYTES, entries) != entries.size())
        return std::nullopt;
    // An edge of 0 stands for 256.
    auto const edge = [](uint8_t stored) { return stored == 0 ? 256u : unsigned(stored); };
    auto const area = [&](size_t at) { return edge(entries[at]) * edge(entries[at + 1]); };
    uint16_t best = 0;
    for (uint16_t index = 1; index < count; ++index) {
        size_t const at = index * ICON_ENTRY_BYTES;
        size_t const best_at = best * ICON_ENTRY_BYTES;
        // The larger area wins, then the higher value at offset 6; a full tie keeps the earlier
        // entry. A stored 0 by 0 counts as 65536 pixels and beats 48 by 48, at 2304.
        if (area(at) > area(best_at) || (area(at) == area(best_at) && u16(entries, at + 6) > u16(entries, best_at + 6)))
            best = index;
    }
    uint32_t const offset = u32(entries, best * ICON_ENTRY_BYTES + 12);
    std::array<uint8_t, 8> signature {};
    if (read_at(fd, offset, signature) != signature.size())
        return std::nullopt;
    IconEntry entry { .index = best, .png = signature == std::array<uint8_t, 8> { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }, .dib = {} };
    if (!entry.png) {
        // An icon's DIB has no file header, so parsing starts at the entry's own offset. Its
        // height is passed on as stored, which in icons conventionally counts colour and mask rows
        // together: 64 for a 32-row image.
        auto const dib = read_dib_header(fd, offset);
        if (!dib)
            return std::nullopt;
        entry.dib = *dib;
    }
    return entry;
}

} // namespace lumvexa::image_core
