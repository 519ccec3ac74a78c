#include "image_core/tiff_directory.h"

#include "core/files.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace lumvexa::image_core {

namespace {

constexpr uint16_t NEW_SUBFILE_TYPE = 254;
constexpr uint16_t IMAGE_WIDTH = 256;
constexpr uint16_t IMAGE_LENGTH = 257;
constexpr uint16_t SUB_IFDS = 330;
// The bit of NewSubfileType that marks a reduced-resolution copy.
constexpr uint32_t REDUCED_RESOLUTION = 1;
// The field types of the values read here.
constexpr uint16_t TYPE_SHORT = 3;
constexpr uint16_t TYPE_LONG = 4;
constexpr uint16_t TYPE_IFD = 13;
// An entry: tag, type, count of values, then the value itself where it fits in 4 bytes, else where
// the values are.
constexpr size_t ENTRY_BYTES = 12;
// More copies than a pyramid of the largest image has, each half the one before: a bound on the
// directories read of a broken file or a chain that loops.
constexpr size_t MAX_REDUCED_IMAGES = 32;

struct Directory {
    uint32_t width { 0 };
    uint32_t height { 0 };
    uint32_t subfile_type { 0 };
    // Where the sub-images' directories are, in their order.
    std::vector<uint32_t> sub_directories;
    // Where the next directory of the chain is; 0 after the last.
    uint32_t next { 0 };
};

class TiffFile {
public:
    // The file's header; nothing when it is no TIFF.
    static std::optional<TiffFile> open(int fd)
    {
        std::array<uint8_t, 8> header {};
        if (read_at(fd, 0, header) != header.size())
            return std::nullopt;
        bool const big_endian = header[0] == 'M' && header[1] == 'M';
        if (!big_endian && !(header[0] == 'I' && header[1] == 'I'))
            return std::nullopt;
        TiffFile file(fd, big_endian);
        if (file.number(std::span(header).subspan(2, 2)) != 42)
            return std::nullopt;
        file.m_first = file.number(std::span(header).subspan(4, 4));
        return file;
    }

    [[nodiscard]] uint32_t first() const { return m_first; }

    // The directory at `offset`; nothing when it cannot be read.
    [[nodiscard]] std::optional<Directory> directory(uint32_t offset) const
    {
        std::array<uint8_t, 2> count_field {};
        if (offset == 0 || read_at(m_fd, offset, count_field) != count_field.size())
            return std::nullopt;
        size_t const count = number(count_field);
        // The entries, then the next directory's offset.
        std::vector<uint8_t> table(count * ENTRY_BYTES + 4);
        if (read_at(m_fd, uint64_t(offset) + count_field.size(), table) != table.size())
            return std::nullopt;
        std::span<uint8_t const> const bytes(table);
        Directory directory;
        for (size_t at = 0; at < count * ENTRY_BYTES; at += ENTRY_BYTES)
            take_entry(bytes.subspan(at, ENTRY_BYTES), directory);
        directory.next = number(bytes.last(4));
        return directory;
    }

private:
    TiffFile(int fd, bool big_endian)
        : m_fd(fd)
        , m_big_endian(big_endian)
    {
    }

    // The unsigned number of two or four `bytes`, in the file's byte order.
    [[nodiscard]] uint32_t number(std::span<uint8_t const> bytes) const
    {
        uint32_t value = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            value |= uint32_t(bytes[m_big_endian ? bytes.size() - 1 - i : i]) << (8 * i);
        return value;
    }

    // The one value of an entry of a short or a long (left in its field in either byte order); 0 for
    // other types.
    [[nodiscard]] uint32_t value(uint16_t type, std::span<uint8_t const> field) const
    {
        if (type == TYPE_SHORT)
            return number(field.first(2));
        return type == TYPE_LONG ? number(field) : 0;
    }

    void take_entry(std::span<uint8_t const> entry, Directory& directory) const
    {
        auto const tag = uint16_t(number(entry.first(2)));
        auto const type = uint16_t(number(entry.subspan(2, 2)));
        uint32_t const count = number(entry.subspan(4, 4));
        auto const field = entry.subspan(8, 4);
        switch (tag) {
        case NEW_SUBFILE_TYPE: directory.subfile_type = value(type, field); break;
        case IMAGE_WIDTH: directory.width = value(type, field); break;
        case IMAGE_LENGTH: directory.height = value(type, field); break;
        case SUB_IFDS: directory.sub_directories = sub_directories(type, count, field); break;
        default: break;
        }
    }

    // The offsets of a SubIFDs entry of `count` values: in its field when there is one, else where
    // the field points.
    [[nodiscard]] std::vector<uint32_t> sub_directories(uint16_t type, uint32_t count, std::span<uint8_t const> field) const
    {
        if ((type != TYPE_LONG && type != TYPE_IFD) || count == 0)
            return {};
        std::vector<uint8_t> stored(std::min<size_t>(count, MAX_REDUCED_IMAGES) * 4);
        if (count == 1)
            std::ranges::copy(field, stored.begin());
        else if (read_at(m_fd, number(field), stored) != stored.size())
            return {};
        std::vector<uint32_t> offsets;
        for (size_t at = 0; at < stored.size(); at += 4)
            offsets.push_back(number(std::span<uint8_t const>(stored).subspan(at, 4)));
        return offsets;
    }

    int m_fd;
    bool m_big_endian;
    uint32_t m_first { 0 };
};

// Whether `image` is smaller than `first` and of its shape, as a copy scaled down from it is: its
// sides within a pixel of the first page's sides at its scale.
bool scaled_from(Directory const& image, Directory const& first)
{
    if (image.width == 0 || image.height == 0 || image.width > first.width || image.height > first.height
        || (image.width == first.width && image.height == first.height))
        return false;
    uint64_t const across = uint64_t(image.width) * first.height;
    uint64_t const down = uint64_t(image.height) * first.width;
    return (across > down ? across - down : down - across) <= uint64_t(first.width) + first.height;
}

} // namespace

std::vector<ReducedTiffImage> reduced_first_page_images(int fd)
{
    auto const file = TiffFile::open(fd);
    if (!file)
        return {};
    auto const first = file->directory(file->first());
    if (!first)
        return {};
    std::vector<ReducedTiffImage> found;
    auto const take = [&](Directory const& image, int page, int subifd) {
        if ((image.subfile_type & REDUCED_RESOLUTION) && scaled_from(image, *first))
            found.push_back({ image.width, image.height, page, subifd });
    };
    for (size_t index = 0; index < first->sub_directories.size(); ++index)
        if (auto const image = file->directory(first->sub_directories[index]))
            take(*image, 0, int(index));
    // A chain that comes back to a directory ends there.
    std::vector<uint32_t> seen { file->first() };
    uint32_t next = first->next;
    for (int page = 1; next != 0 && size_t(page) <= MAX_REDUCED_IMAGES && std::ranges::find(seen, next) == seen.end(); ++page) {
        auto const image = file->directory(next);
        // The copies of the first page follow it; the next page that is none is another picture.
        if (!image || !(image->subfile_type & REDUCED_RESOLUTION))
            break;
        take(*image, page, -1);
        seen.push_back(next);
        next = image->next;
    }
    return found;
}

} // namespace lumvexa::image_core
