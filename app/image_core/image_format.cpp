/*
 * Names an image's format in two independent ways: by comparing leading bytes with known
 * signatures, or by looking up the extension of its path. Both take the first match from a
 * constant table and give nothing when there is none; neither opens the file or calls the other.
 * The caller reads the leading bytes and chooses which answer counts. TGA has no signature here,
 * so it is found only by extension.
 */
#include "image_core/image_format.h"

#include <algorithm>
#include <array>
#include <string>

namespace lumvexa::image_core {

namespace {

bool starts_with(std::span<uint8_t const> head, std::string_view magic, size_t offset = 0)
{
    // A head too short for the magic is simply no match, so callers may pass fewer bytes than
    // SIGNATURE_BYTES. "WEBP" at offset 8, for example, needs 12 bytes.
    if (head.size() < offset + magic.size())
        return false;
    // The cast matters where char is signed: '\x89' would be -119 there and never equal the byte
    // 137.
    return std::equal(magic.begin(), magic.end(), head.begin() + offset, [](char m, uint8_t b) { return uint8_t(m) == b; });
}

} // namespace

std::string_view format_name(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::WebP: return "WEBP";
    case ImageFormat::Pnm: return "PNM";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Tga: return "TGA";
    case ImageFormat::Dds: return "DDS";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Ico: return "ICO";
    case ImageFormat::Hdr: return "HDR";
    case ImageFormat::OpenExr: return "OPENEXR";
    case ImageFormat::Farbfeld: return "FARBFELD";
    case ImageFormat::Avif: return "AVIF";
    case ImageFormat::Heif: return "HEIF";
    case ImageFormat::Qoi: return "QOI";
    case ImageFormat::Pcx: return "PCX";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

std::optional<ImageFormat> format_from_signature(std::span<uint8_t const> head)
{
    using namespace std::string_view_literals;
    struct Magic {
        std::string_view bytes;
        ImageFormat format;
    };
    // The sv suffix keeps the zero bytes inside a signature. Built from a plain literal, "II*\0"
    // would lose its last byte and "\0\0\1\0" would become empty, which starts_with finds in any
    // head, so that every file reaching that entry would pass for an ICO.
    static constexpr std::array magics {
        Magic { "\x89PNG\r\n\x1a\n"sv, ImageFormat::Png },
        Magic { "\xff\xd8\xff"sv, ImageFormat::Jpeg },
        Magic { "GIF87a"sv, ImageFormat::Gif },
        Magic { "GIF89a"sv, ImageFormat::Gif },
        Magic { "II*\0"sv, ImageFormat::Tiff },
        Magic { "MM\0*"sv, ImageFormat::Tiff },
        Magic { "DDS "sv, ImageFormat::Dds },
        Magic { "BM"sv, ImageFormat::Bmp },
        Magic { "\0\0\1\0"sv, ImageFormat::Ico },
        Magic { "#?RADIANCE"sv, ImageFormat::Hdr },
        Magic { "#?RGBE"sv, ImageFormat::Hdr },
        Magic { "v/1\x01"sv, ImageFormat::OpenExr },
        Magic { "farbfeld"sv, ImageFormat::Farbfeld },
        Magic { "qoif"sv, ImageFormat::Qoi },
        Magic { "P1"sv, ImageFormat::Pnm },
        Magic { "P2"sv, ImageFormat::Pnm },
        Magic { "P3"sv, ImageFormat::Pnm },
        Magic { "P4"sv, ImageFormat::Pnm },
        Magic { "P5"sv, ImageFormat::Pnm },
        Magic { "P6"sv, ImageFormat::Pnm },
        Magic { "P7"sv, ImageFormat::Pnm },
    };
    for (auto const& magic : magics) {
        if (starts_with(head, magic.bytes))
            return magic.format;
    }
    // RIFF also holds other content, such as WAV sound, so the form type at byte 8 has to match
    // too. Bytes 4 to 7 are the chunk's size and vary.
    if (starts_with(head, "RIFF") && starts_with(head, "WEBP", 8))
        return ImageFormat::WebP;
    // An ISO media file opens with a four-byte box size, so "ftyp" stands at byte 4 and the major
    // brand at bytes 8 to 11. The compatible brands after it are not looked at.
    if (starts_with(head, "ftypavif", 4) || starts_with(head, "ftypavis", 4))
        return ImageFormat::Avif;
    // HEVC-coded HEIF: the still-image and sequence brands, and the generic image brands.
    for (auto const brand : { "heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv, "hevx"sv, "hevm"sv, "hevs"sv, "mif1"sv, "msf1"sv }) {
        if (starts_with(head, "ftyp", 4) && starts_with(head, brand, 8))
            return ImageFormat::Heif;
    }
    // PCX: manufacturer 10, a known version, run-length encoding 0 or 1.
    if (head.size() >= 3 && head[0] == 0x0a && (head[1] <= 5 && head[1] != 1) && head[2] <= 1)
        return ImageFormat::Pcx;
    // An empty or one-byte head ends here, since the shortest signature takes two bytes.
    return std::nullopt;
}

std::optional<ImageFormat> format_from_extension(std::filesystem::path const& path)
{
    // The extension comes with its dot: "photo.JPG" gives ".JPG", which becomes "jpg" below. It is
    // empty for "photo" and also for a dotfile named just ".png".
    std::string extension = path.extension().string();
    if (extension.empty())
        return std::nullopt;
    // Safe on the non-empty string. A name ending in a dot leaves an empty extension here, which
    // equals no entry.
    extension.erase(0, 1);
    // Only ASCII letters change ('A' 65 becomes 'a' 97), so the result does not depend on the
    // locale as tolower's would.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    struct Entry {
        std::string_view extension;
        ImageFormat format;
    };
    // The entries must be lower case and without the dot, because they are compared with the text
    // as normalised above.
    static constexpr std::array table {
        Entry { "png", ImageFormat::Png },
        Entry { "jpg", ImageFormat::Jpeg },
        Entry { "jpeg", ImageFormat::Jpeg },
        Entry { "gif", ImageFormat::Gif },
        Entry { "webp", ImageFormat::WebP },
        Entry { "tif", ImageFormat::Tiff },
        Entry { "tiff", ImageFormat::Tiff },
        Entry { "tga", ImageFormat::Tga },
        Entry { "dds", ImageFormat::Dds },
        Entry { "bmp", ImageFormat::Bmp },
        Entry { "ico", ImageFormat::Ico },
        Entry { "hdr", ImageFormat::Hdr },
        Entry { "exr", ImageFormat::OpenExr },
        Entry { "pbm", ImageFormat::Pnm },
        Entry { "pam", ImageFormat::Pnm },
        Entry { "ppm", ImageFormat::Pnm },
        Entry { "pgm", ImageFormat::Pnm },
        Entry { "ff", ImageFormat::Farbfeld },
        Entry { "avif", ImageFormat::Avif },
        Entry { "heic", ImageFormat::Heif },
        Entry { "heif", ImageFormat::Heif },
        Entry { "qoi", ImageFormat::Qoi },
        Entry { "pcx", ImageFormat::Pcx },
    };
    for (auto const& entry : table) {
        if (entry.extension == extension)
            return entry.format;
    }
    return std::nullopt;
}

} // namespace lumvexa::image_core
