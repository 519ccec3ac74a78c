#include "image_core/picture_metadata.h"

#include <cstdint>
#include <regex>
#include <string>

namespace lumvexa::image_core {

ProfileSpace profile_space(std::string_view profile)
{
    // The header's data colour space signature, at bytes 16 to 19.
    if (profile.size() < 20)
        return ProfileSpace::None;
    auto const space = profile.substr(16, 4);
    return space == "RGB " ? ProfileSpace::Rgb : space == "GRAY" ? ProfileSpace::Grey
                                                                 : ProfileSpace::Other;
}

namespace {

// The fields that go with the pixels: the colour profile, XMP, the resolution's unit and EXIF, the
// block and one field per tag, except those of the thumbnail's directory (IFD1).
bool kept_field(std::string_view name)
{
    return name == VIPS_META_ICC_NAME || name == VIPS_META_XMP_NAME || name == VIPS_META_EXIF_NAME || name == VIPS_META_RESOLUTION_UNIT
        || (name.starts_with("exif-ifd") && !name.starts_with("exif-ifd1-"));
}

void* copy_kept_field(VipsImage*, char const* name, GValue* value, void* target)
{
    if (kept_field(name))
        vips_image_set(static_cast<VipsImage*>(target), name, value);
    return nullptr;
}

// XMP names the orientation as tiff:Orientation, an attribute or an element: it becomes 1.
std::string upright_xmp(std::string_view xmp)
{
    static std::regex const orientation(R"((tiff:Orientation(?:\s*=\s*["']|\s*>)\s*)[0-9]+)");
    std::string upright;
    auto rest = xmp.begin();
    for (std::cregex_iterator match(xmp.begin(), xmp.end(), orientation), end; match != end; ++match) {
        upright.append(rest, (*match)[1].second);
        upright += '1';
        rest = (*match)[0].second;
    }
    upright.append(rest, xmp.end());
    return upright;
}

// The EXIF block with its first directory's link to the second (IFD1), which holds the thumbnail,
// cut: the block libvips writes again holds the directories it reaches.
std::string without_thumbnail(std::string_view block)
{
    std::string exif(block);
    size_t const start = exif.starts_with(std::string_view("Exif\0\0", 6)) ? 6 : 0;
    if (exif.size() < start + 8)
        return exif;
    bool const big_endian = exif.compare(start, 2, "MM") == 0;
    auto const number = [&](size_t at, size_t bytes) {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value = value << 8 | uint8_t(exif[at + (big_endian ? i : bytes - 1 - i)]);
        return value;
    };
    // The header: byte order, 42, then where the first directory is; a directory: its count of
    // 12-byte entries, the entries, then where the next directory is.
    uint64_t const first = start + number(start + 4, 4);
    if (first + 2 > exif.size())
        return exif;
    uint64_t const link = first + 2 + number(first, 2) * 12;
    if (link + 4 <= exif.size())
        exif.replace(link, 4, 4, '\0');
    return exif;
}

} // namespace

PictureMetadata::PictureMetadata(VipsImagePtr fields, double horizontal_resolution, double vertical_resolution)
    : m_fields(std::move(fields))
    , m_horizontal_resolution(horizontal_resolution)
    , m_vertical_resolution(vertical_resolution)
{
}

PictureMetadata PictureMetadata::of(VipsImage* image)
{
    VipsImagePtr fields(vips_image_new());
    vips_image_map(image, copy_kept_field, fields.get());
    if (auto const exif = blob_field(image, VIPS_META_EXIF_NAME); !exif.empty()) {
        auto const kept = without_thumbnail(exif);
        vips_image_set_blob_copy(fields.get(), VIPS_META_EXIF_NAME, kept.data(), kept.size());
    }
    if (auto const xmp = blob_field(image, VIPS_META_XMP_NAME); !xmp.empty()) {
        auto const upright = upright_xmp(xmp);
        vips_image_set_blob_copy(fields.get(), VIPS_META_XMP_NAME, upright.data(), upright.size());
    }
    return PictureMetadata(std::move(fields), image->Xres, image->Yres);
}

std::string_view PictureMetadata::icc_profile() const
{
    return blob_field(m_fields.get(), VIPS_META_ICC_NAME);
}

void PictureMetadata::turn_across()
{
    std::swap(m_horizontal_resolution, m_vertical_resolution);
}

void PictureMetadata::apply_to(VipsImage* image, bool with_profile) const
{
    vips_image_map(m_fields.get(), copy_kept_field, image);
    if (!with_profile)
        vips_image_remove(image, VIPS_META_ICC_NAME);
    vips_image_set_int(image, VIPS_META_ORIENTATION, 1);
    image->Xres = m_horizontal_resolution;
    image->Yres = m_vertical_resolution;
}

} // namespace lumvexa::image_core
