#include "image_core/preview.h"

#include "core/glib_memory.h"
#include "image_core/checked_source.h"
#include "image_core/decoded_image.h"
#include "image_core/orientation.h"
#include "image_core/pixel_verdicts.h"
#include "image_core/vips_handle.h"
#include "image_core/web_view_formats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <malloc.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>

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

// Turning reads the rows out of order: the pixels are computed into memory first.
bool into_memory(VipsImagePtr& image)
{
    return replace(image, [](VipsImage* in, VipsImage** out) { return (*out = vips_image_copy_memory(in)) ? 0 : -1; });
}

// Formats libvips' own thumbnail reads at a reduced size (WebP, HEIF). Not TIFF: it takes any pages
// that halve in size for copies of the first, also the pages of a document that are other pictures.
bool thumbnail_shrinks_on_load(ImageFormat format)
{
    return format == ImageFormat::WebP || format == ImageFormat::Heif || format == ImageFormat::Avif;
}

// The smallest of the reduced-resolution copies of a TIFF's first page that still covers the box;
// nothing when only the first page does.
ReducedTiffImage const* smallest_covering(std::vector<ReducedTiffImage> const& reduced, uint32_t box)
{
    ReducedTiffImage const* smallest = nullptr;
    for (auto const& image : reduced)
        if (std::max(image.width, image.height) >= box && (!smallest || image.width < smallest->width))
            smallest = &image;
    return smallest;
}

// Whether fit_into_box decodes all of the picture's data for `checked` and `box`: not where libvips'
// own thumbnail may read an embedded thumbnail or a smaller page instead, nor where a TIFF's reduced
// copy is read.
bool fits_from_every_pixel(CheckedSource const& checked, uint32_t box)
{
    return !(checked.source && thumbnail_shrinks_on_load(checked.format)) && !smallest_covering(checked.reduced, box);
}

double max_alpha(VipsImage* image)
{
    return image->Type == VIPS_INTERPRETATION_RGB16 || image->Type == VIPS_INTERPRETATION_GREY16 ? 65535.0 : 255.0;
}

// `image`, read whole, scaled down to fit the box. An alpha band is premultiplied in the image's own
// samples: libvips' thumbnail does it in floats, whose rows, as many as the scaling takes in at once,
// add hundreds of megabytes for a large image.
bool scale_whole_into_box(VipsImagePtr& image, uint32_t box)
{
    double const width = image->Xsize;
    double const height = image->Ysize;
    double const scale = std::min(1.0, box / std::max(width, height));
    if (scale == 1.0)
        return true;
    double const hscale = std::max(1.0, std::round(width * scale)) / width;
    double const vscale = std::max(1.0, std::round(height * scale)) / height;
    bool const alpha = vips_image_hasalpha(image.get());
    VipsBandFormat const format = image->BandFmt;
    double const alpha_max = max_alpha(image.get());
    auto const in_own_samples = [format](VipsImage* in, VipsImage** out) { return vips_cast(in, out, format, nullptr); };
    return (!alpha
               || (replace(image, [&](VipsImage* in, VipsImage** out) { return vips_premultiply(in, out, "max_alpha", alpha_max, nullptr); })
                   && replace(image, in_own_samples)))
        && replace(image, [&](VipsImage* in, VipsImage** out) { return vips_resize(in, out, hscale, "vscale", vscale, nullptr); })
        && (!alpha
            || (replace(image, [&](VipsImage* in, VipsImage** out) { return vips_unpremultiply(in, out, "max_alpha", alpha_max, nullptr); })
                && replace(image, in_own_samples)));
}

} // namespace

VipsImage* fit_into_box(CheckedImage& opened, uint32_t box)
{
    auto const& checked = opened.checked;
    VipsImage* made = nullptr;
    if (checked.source && thumbnail_shrinks_on_load(checked.format)) {
        // The loader reads the source itself.
        opened.image.reset();
        vips_thumbnail_source(checked.source.get(), &made, int(box), "height", int(box), "size", VIPS_SIZE_DOWN, "option_string",
            "fail_on=error", nullptr);
        return made;
    }
    VipsImagePtr image;
    if (checked.format == ImageFormat::Jpeg) {
        opened.image.reset();
        if (vips_jpegload_source(checked.source.get(), &made, "shrink", jpeg_shrink(checked, box), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                VIPS_FAIL_ON_ERROR, nullptr)
            != 0)
            return nullptr;
        image.reset(made);
    } else if (auto const* reduced = smallest_covering(checked.reduced, box)) {
        opened.image.reset();
        if (vips_tiffload_source(checked.source.get(), &made, "page", reduced->page, "subifd", reduced->subifd, "access", VIPS_ACCESS_SEQUENTIAL,
                "fail_on", VIPS_FAIL_ON_ERROR, nullptr)
            != 0)
            return nullptr;
        image.reset(made);
    } else {
        image = std::move(opened.image);
    }
    bool const turned = checked.orientation != 1;
    if (!scale_whole_into_box(image, box) || (turned && !into_memory(image)) || !apply_turn(image, upright_turn(checked.orientation)))
        return nullptr;
    return image.release();
}

namespace {

// 8-bit sRGB, with its alpha when it has one: what web views show.
bool for_web_view(VipsImagePtr& image)
{
    if (!replace(image, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); }))
        return false;
    return image->BandFmt == VIPS_FORMAT_UCHAR || replace(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
}

EncodedPreview take_encoded(VipsImage* image, void* buffer, size_t length, char const* mime)
{
    return EncodedPreview { std::unique_ptr<char, GFree>(static_cast<char*>(buffer)), length, mime, uint32_t(image->Xsize), uint32_t(image->Ysize) };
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
    auto opened = TRY(open_checked_image(fd, DecodeUrgency::Shown));
    // A copy of the same size would only lose detail: the file itself, or the copy of its exact
    // pixels, shows it.
    if (opened.checked.width <= box && opened.checked.height <= box)
        return error("the image fits the box as it is");
    // The pixels are decoded as the copy is computed: a copy made of all of them tells whether the
    // file's pixels decode.
    PixelJudging judging(fd);
    bool const every_pixel = fits_from_every_pixel(opened.checked, box);
    auto const damaged = [&](char const* fallback) {
        if (every_pixel)
            judging.tell(PixelVerdict::Damaged);
        return error(take_vips_error(fallback));
    };
    VipsImagePtr image(fit_into_box(opened, box));
    if (!image)
        return damaged("preview failed");
    if (!for_web_view(image))
        return error(take_vips_error());

    keep_only_colour_profile(image.get());
    bool const alpha = vips_image_hasalpha(image.get());
    void* buffer = nullptr;
    size_t length = 0;
    // Transparency needs PNG; a low compression level keeps the encode quick.
    int const failed = alpha ? vips_pngsave_buffer(image.get(), &buffer, &length, "compression", 1, nullptr)
                             : vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", PREVIEW_JPEG_QUALITY, nullptr);
    if (failed != 0)
        return damaged("preview encoding failed");
    if (every_pixel)
        judging.tell(PixelVerdict::Whole);
    return take_encoded(image.get(), buffer, length, alpha ? "image/png" : "image/jpeg");
}

Result<std::optional<EncodedPreview>> make_full_size_copy(int fd)
{
    GiveBackFreedMemory const give_back;
    auto opened = TRY(open_checked_image(fd, DecodeUrgency::Shown));
    int const orientation = opened.checked.orientation;
    if (orientation == 1 && web_view_decodes(fd) && !larger_than_picture_needs(fd, declared_pixels(opened.checked.format, fd, opened.image.get())))
        return std::optional<EncodedPreview> {};
    // Every pixel is decoded as the copy is computed: the copy tells whether they decode.
    PixelJudging judging(fd);
    auto const damaged = [&](char const* fallback) {
        judging.tell(PixelVerdict::Damaged);
        return error(take_vips_error(fallback));
    };
    auto image = std::move(opened.image);
    bool const turned = orientation != 1;
    if ((turned && !into_memory(image)) || !apply_turn(image, upright_turn(orientation)) || !for_web_view(image))
        return damaged("upright copy failed");
    keep_only_colour_profile(image.get());
    void* buffer = nullptr;
    size_t length = 0;
    // Lossless, and stored rather than compressed: the copy is made for one page and thrown away.
    if (vips_pngsave_buffer(image.get(), &buffer, &length, "compression", 0, "filter", VIPS_FOREIGN_PNG_FILTER_NONE, nullptr) != 0)
        return damaged("upright copy encoding failed");
    judging.tell(PixelVerdict::Whole);
    return std::optional(take_encoded(image.get(), buffer, length, "image/png"));
}

namespace {

// The most bytes `format` stores for each 8 bytes of pixels as its decoder gives them, where it
// cannot compress them.
uint64_t stored_eighths(ImageFormat format)
{
    switch (format) {
    // Deflate's fixed codes take 9 bits for a byte; its blocks and a PNG's chunks frame it in well
    // under 1%. A palette and samples of fewer than 8 bits decode to more bytes than are stored.
    case ImageFormat::Png: return 10;
    // LZW codes of at most 12 bits for each 8-bit index.
    case ImageFormat::Gif: return 12;
    // An RLE run of one pixel takes 2 bytes, which a grey palette decodes to 1; pixels with an unused
    // fourth byte decode to 3. An icon's bitmaps add a mask of a bit a pixel.
    case ImageFormat::Bmp:
    case ImageFormat::Ico: return 17;
    // Lossless WebP takes little more than its pixels, lossy WebP less.
    case ImageFormat::WebP: return 12;
    // JPEG, AV1 and HEVC, and TIFF, which may hold JPEG: JPEG's standard Huffman codes take noise at
    // the best quality to near 2 bytes for each (1.9 for grey, measured; the energy a block's
    // coefficients can carry keeps them under 2.3), AV1 to 1.4; the rest is room for markers.
    default: return 24;
    }
}

// The most bytes the pixels `declared` may take in a file of their format: those of every frame as
// decoded, grown as far as the format's coding grows data it cannot compress, with
// ROW_FRAMING_BYTES for each row.
uint64_t most_pixel_data_bytes(DeclaredPixels const& declared)
{
    using Wide = unsigned __int128;
    Wide const rows = Wide(declared.size.height) * declared.frames;
    Wide const decoded = rows * declared.size.width * declared.pixel_bytes;
    Wide const most = decoded * stored_eighths(declared.format) / 8 + rows * ROW_FRAMING_BYTES;
    return uint64_t(std::min<Wide>(most, std::numeric_limits<uint64_t>::max()));
}

} // namespace

bool larger_than_picture_needs(int fd, DeclaredPixels const& declared)
{
    struct stat facts { };
    // A file whose size is unknown is taken for one too large: its copy shows it all the same.
    return ::fstat(fd, &facts) != 0
        || uint64_t(facts.st_size) > static_cast<unsigned __int128>(most_pixel_data_bytes(declared)) + ROOM_BESIDE_PIXELS;
}

Result<WebViewImage> image_for_web_view(int fd, uint32_t box)
{
    std::optional<Result<EncodedPreview>> copy;
    if (box > 0) {
        copy = make_preview(fd, box);
        if (*copy)
            return WebViewImage(std::move(**copy));
    }
    auto const declared = TRY(read_declared_pixels(fd));
    if (declared.size.pixels() <= WEB_VIEW_PIXEL_BUDGET) {
        auto copy = make_full_size_copy(fd);
        if (copy && *copy)
            return WebViewImage(std::move(**copy));
        // A file the web view decodes goes to it also when no copy can be made, unless its pixels
        // were found damaged (it would show a part of the picture) or it is far larger than its
        // picture needs.
        if (known_verdict(fd) == PixelVerdict::Damaged)
            return error(DAMAGED_TEXT);
        if (copy || (web_view_decodes(fd) && !larger_than_picture_needs(fd, declared)))
            return WebViewImage(WholeFile {});
        return copy.release_error();
    }
    static_assert(uint64_t(WHOLE_IMAGE_COPY_BOX) * WHOLE_IMAGE_COPY_BOX <= WEB_VIEW_PIXEL_BUDGET);
    if (box != WHOLE_IMAGE_COPY_BOX) // else that very copy was refused above, for the reason it gave
        copy = make_preview(fd, WHOLE_IMAGE_COPY_BOX);
    return WebViewImage(TRY(std::move(*copy)));
}

} // namespace lumvexa::image_core
