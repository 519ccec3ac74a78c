#include "image_core/preview.h"

#include "core/glib_memory.h"
#include "image_core/checked_source.h"
#include "image_core/vips_handle.h"

namespace lumvexa::image_core {

namespace {

constexpr int PREVIEW_JPEG_QUALITY = 90;

} // namespace

Result<EncodedPreview> make_preview(int fd, uint32_t box)
{
    if (box == 0 || box > MAX_PREVIEW_BOX)
        return error("preview: box out of range");
    auto const checked = TRY(open_checked_source(fd));
    VipsImage* made = nullptr;
    if (vips_thumbnail_source(checked.source.get(), &made, int(box), "height", int(box), "size", VIPS_SIZE_DOWN, nullptr) != 0)
        return error(take_vips_error("preview failed"));
    VipsImagePtr image(made);
    if (!replace(image, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); }))
        return error(take_vips_error());
    if (image->BandFmt != VIPS_FORMAT_UCHAR && !replace(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); }))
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
    std::unique_ptr<void, GFree> const owned(buffer);
    return EncodedPreview { std::string(static_cast<char const*>(buffer), length), alpha ? "image/png" : "image/jpeg",
        uint32_t(image->Xsize), uint32_t(image->Ysize) };
}

} // namespace lumvexa::image_core
