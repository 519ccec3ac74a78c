#include "image_core/preview.h"

#include "core/glib_memory.h"
#include "image_core/checked_source.h"
#include "image_core/decoded_image.h"
#include "image_core/orientation.h"
#include "image_core/vips_handle.h"

#include <algorithm>
#include <malloc.h>
#include <optional>
#include <string_view>

namespace lumvexa::image_core {

namespace {

constexpr int PREVIEW_JPEG_QUALITY = 90;

// The decoder's threads free large buffers that the allocator would keep for them: they go back to
// the system once a copy is made or has failed.
struct GiveBackFreedMemory {
    GiveBackFreedMemory() = default;
    GiveBackFreedMemory(GiveBackFreedMemory const&) = delete;
    GiveBackFreedMemory& operator=(GiveBackFreedMemory const&) = delete;
    ~GiveBackFreedMemory() { malloc_trim(0); }
};

// libjpeg decodes at 1/2, 1/4 or 1/8 of the size for about the price of that size: the largest
// factor whose result still covers the box. (libvips' own choice keeps twice the box, which
// doubles the cost of a large photograph for no visible gain.)
int jpeg_shrink(CheckedSource const& checked, uint32_t box)
{
    uint64_t const edge = std::max(checked.width, checked.height);
    int shrink = 1;
    while (shrink < 8 && edge / uint64_t(shrink * 2) >= box)
        shrink *= 2;
    return shrink;
}

// Formats that web views show themselves.
bool shown_as_it_is(ImageFormat format)
{
    return format == ImageFormat::Jpeg || format == ImageFormat::Png || format == ImageFormat::Gif || format == ImageFormat::WebP;
}

// Formats web views decode at all.
bool web_views_decode(ImageFormat format)
{
    return format != ImageFormat::Heif;
}

// The image fitted into the box, turned as its orientation tag says; null with libvips' error set.
// Damaged pixel data fails the copy, as it fails the file's metadata: a copy never shows a part
// of a picture.
VipsImage* fitted(CheckedSource const& checked, uint32_t box)
{
    VipsImage* made = nullptr;
    if (checked.format != ImageFormat::Jpeg) {
        vips_thumbnail_source(checked.source.get(), &made, int(box), "height", int(box), "size", VIPS_SIZE_DOWN, "option_string",
            "fail_on=error", nullptr);
        return made;
    }
    VipsImage* loaded = nullptr;
    if (vips_jpegload_source(checked.source.get(), &loaded, "shrink", jpeg_shrink(checked, box), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
            VIPS_FAIL_ON_ERROR, nullptr)
        != 0)
        return nullptr;
    VipsImagePtr const shrunk(loaded);
    vips_thumbnail_image(shrunk.get(), &made, int(box), "height", int(box), "size", VIPS_SIZE_DOWN, nullptr);
    return made;
}

// 8-bit sRGB, with its alpha when it has one: what web views show.
bool for_web_view(VipsImagePtr& image)
{
    if (!replace(image, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); }))
        return false;
    return image->BandFmt == VIPS_FORMAT_UCHAR || replace(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
}

EncodedPreview take_encoded(VipsImage* image, void* buffer, size_t length, char const* mime)
{
    std::unique_ptr<void, GFree> const owned(buffer);
    return EncodedPreview { std::string(static_cast<char const*>(buffer), length), mime, uint32_t(image->Xsize), uint32_t(image->Ysize) };
}

// Every metadata field but the colour profile goes: the copy shows as it is stored, in its colours.
void keep_only_colour_profile(VipsImage* image)
{
    gchar** const fields = vips_image_get_fields(image);
    for (gchar** field = fields; *field; ++field)
        if (std::string_view(*field) != VIPS_META_ICC_NAME)
            vips_image_remove(image, *field);
    g_strfreev(fields);
}

} // namespace

Result<EncodedPreview> make_preview(int fd, uint32_t box)
{
    GiveBackFreedMemory const give_back;
    if (box == 0 || box > MAX_PREVIEW_BOX)
        return error("preview: box out of range");
    auto const checked = TRY(open_checked_source(fd, DecodeUrgency::Shown));
    // A copy of the same size would only lose detail.
    if (checked.width <= box && checked.height <= box && shown_as_it_is(checked.format))
        return error("the image fits the box as it is");
    VipsImagePtr image(fitted(checked, box));
    if (!image)
        return error(take_vips_error("preview failed"));
    if (!for_web_view(image))
        return error(take_vips_error());

    bool const alpha = vips_image_hasalpha(image.get());
    void* buffer = nullptr;
    size_t length = 0;
    // Transparency needs PNG; a low compression level keeps the encode quick.
    int const failed = alpha
        ? vips_pngsave_buffer(image.get(), &buffer, &length, "compression", 1, "strip", TRUE, nullptr)
        : vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", PREVIEW_JPEG_QUALITY, "strip", TRUE, nullptr);
    if (failed != 0)
        return error(take_vips_error("preview encoding failed"));
    return take_encoded(image.get(), buffer, length, alpha ? "image/png" : "image/jpeg");
}

Result<EncodedPreview> make_full_size_copy(int fd)
{
    GiveBackFreedMemory const give_back;
    auto const checked = TRY(open_checked_source(fd, DecodeUrgency::Shown));
    if (checked.orientation == 1 && web_views_decode(checked.format))
        return error("the image shows as it is stored");
    VipsImagePtr image(load_source(checked.format, checked.source.get()));
    if (!image)
        return error(take_vips_error("cannot open the image"));
    // Turning reads the rows out of order: the pixels are decoded into memory first.
    bool const turned = checked.orientation != 1;
    if ((turned && !replace(image, [](VipsImage* in, VipsImage** out) { return (*out = vips_image_copy_memory(in)) ? 0 : -1; }))
        || !apply_turn(image, upright_turn(checked.orientation)) || !for_web_view(image))
        return error(take_vips_error("upright copy failed"));
    keep_only_colour_profile(image.get());
    void* buffer = nullptr;
    size_t length = 0;
    // Lossless, and stored rather than compressed: the copy is made for one page and thrown away.
    if (vips_pngsave_buffer(image.get(), &buffer, &length, "compression", 0, "filter", VIPS_FOREIGN_PNG_FILTER_NONE, nullptr) != 0)
        return error(take_vips_error("upright copy encoding failed"));
    return take_encoded(image.get(), buffer, length, "image/png");
}

Result<WebViewImage> image_for_web_view(int fd, uint32_t box)
{
    std::optional<Result<EncodedPreview>> copy;
    if (box > 0) {
        copy = make_preview(fd, box);
        if (*copy)
            return WebViewImage(std::move(**copy));
    }
    auto const declared = TRY(read_declared_size(fd));
    if (declared.pixels() <= WEB_VIEW_PIXEL_BUDGET) {
        // Web views honour the orientation tag of some files and not of others.
        if (auto copy = make_full_size_copy(fd))
            return WebViewImage(std::move(*copy));
        return WebViewImage(WholeFile {});
    }
    static_assert(uint64_t(WHOLE_IMAGE_COPY_BOX) * WHOLE_IMAGE_COPY_BOX <= WEB_VIEW_PIXEL_BUDGET);
    if (box != WHOLE_IMAGE_COPY_BOX) // else that very copy was refused above, for the reason it gave
        copy = make_preview(fd, WHOLE_IMAGE_COPY_BOX);
    return WebViewImage(TRY(std::move(*copy)));
}

} // namespace lumvexa::image_core
