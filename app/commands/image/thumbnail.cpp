/*
 * Turns an image file into a square RGB buffer, encodes such a buffer as JPEG and works out where
 * its cache file lies. create_thumbnail first tries the libvips path, which scales the picture to
 * a box, brings it to three 8-bit bands and copies out the middle. When that returns an error, the
 * picture is decoded whole and its middle resampled instead. thumbnail_cache_path only builds a
 * path; the cache is neither read nor written here.
 */
#include "commands/image/thumbnail.h"

#include "core/files.h"
#include "image_core/cache_key.h"
#include "image_core/checked_source.h"
#include "image_core/decoded_image.h"
#include "image_core/encode.h"
#include "image_core/pixel_rows.h"
#include "image_core/preview.h"
#include "image_core/resample.h"
#include "image_core/vips_handle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumvexa {

namespace {

using image_core::replace;
using image_core::take_vips_error;
using image_core::VipsImagePtr;

// The centred square of side min(width, height, size) of an RGB buffer.
ThumbnailImage centre_square(uint8_t const* rgb, uint32_t width, uint32_t height, uint32_t size)
{
    uint32_t const side = std::min({ width, height, size });
    uint32_t const left = (width - side) / 2;
    uint32_t const top = (height - side) / 2;
    // The rows of rgb must be packed at width * 3 bytes. A 192 × 144 buffer at size 144 gives side
    // 144, left 24 and top 0. An odd margin rounds down, so the spare pixel is cut from the right
    // or the bottom.
    ThumbnailImage square { side, side, std::vector<uint8_t>(size_t(side) * side * 3) };
    for (uint32_t y = 0; y < side; ++y)
        std::copy_n(rgb + (size_t(top + y) * width + left) * 3, size_t(side) * 3, &square.rgb[size_t(y) * side * 3]);
    return square;
}

} // namespace

Result<ThumbnailImage> create_fast_thumbnail(fs::path const& path, uint32_t size)
{
    // file is declared before opened and image, so it is destroyed after them and its descriptor
    // stays open while they exist.
    auto const file = TRY(open_regular_file(path));
    auto opened = image_core::open_checked_image(file.get(), image_core::DecodeUrgency::Background);
    if (!opened)
        return error("thumbnail: " + opened.error());
    // ImageMagick reads BMP and ICO: the fallback's resampler makes their thumbnails.
    if (!opened->checked.source)
        return error("thumbnail: no shrinking decoder for this file");
    // Only the longer and the shorter side matter below, so a quarter turn by the orientation does
    // not change the box.
    uint64_t const width = opened->checked.width;
    uint64_t const height = opened->checked.height;

    // The long side's target makes the short side about `size`.
    double const long_side = double(std::max(width, height));
    double const short_side = double(std::min(width, height));
    // For 400 × 300 at size 144 the box is 144 * 400 / 300 = 192, which leaves a short side of
    // 144. Rounding up keeps the short side from falling under size: 100 × 70 gives 205.7, where
    // 205 would leave 143.5 and 206 leaves 144.2. The upper clamp holds very long, thin pictures
    // within the libvips coordinate limit.
    auto const box = uint32_t(std::clamp(std::ceil(double(size) * long_side / short_side), 1.0, double(VIPS_MAX_COORD)));
    // Damaged pixel data fails the thumbnail, as it fails the file's metadata and its picture.
    VipsImagePtr image(image_core::fit_into_box(*opened, box));
    if (!image)
        return error(take_vips_error("thumbnail failed"));

    // Transparent areas over black, as colour × alpha.
    if (vips_image_hasalpha(image.get())) {
        VipsArrayDouble* black = vips_array_double_newv(1, 0.0);
        bool const ok = replace(image, [black](VipsImage* in, VipsImage** out) { return vips_flatten(in, out, "background", black, nullptr); });
        // Released before ok is tested, so that a failed flatten does not leak the array.
        vips_area_unref(VIPS_AREA(black));
        if (!ok)
            return error(take_vips_error());
    }
    // Also turns a single grey band into three, which the band check below relies on.
    if (!replace(image, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); }))
        return error(take_vips_error());
    // Bands beyond the three colours are cut off, because centre_square steps through the buffer
    // three bytes at a time.
    if (image->Bands > 3 && !replace(image, [](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 3, nullptr); }))
        return error(take_vips_error());
    if (image->BandFmt != VIPS_FORMAT_UCHAR && !replace(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); }))
        return error(take_vips_error());
    // With fewer than three bands, centre_square would read past the end of the buffer.
    if (image->Bands != 3)
        return error("thumbnail: unexpected band count");

    // libvips computes on demand, so a decoding error may surface only here. rgb owns the buffer
    // until centre_square has copied its part into the returned vector.
    auto const rgb = TRY(image_core::compute_pixels(image.get()));
    return centre_square(rgb.get(), uint32_t(image->Xsize), uint32_t(image->Ysize), size);
}

Result<ThumbnailImage> create_fallback_thumbnail(fs::path const& path, uint32_t size)
{
    auto source = TRY(image_core::open_image_file(path));
    auto const decoded = TRY(source.decode_upright());

    // side is a double so that the offsets keep their halves: a 101 × 60 picture gives left 20.5,
    // not 20.
    double const side = std::min(decoded.width, decoded.height);
    double const left = (decoded.width - side) / 2;
    double const top = (decoded.height - side) / 2;
    // The callback holds decoded by reference and fills one row per call, so rows must not outlive
    // decoded.
    image_core::ResampleSource const rows { decoded.width, decoded.height,
        [&](uint32_t y, uint8_t* out) { image_core::read_rgba8_row(decoded, y, out, image_core::Alpha::Opaque); } };
    auto const rgba = image_core::resample_rgba(rows, { left, top, left + side, top + side }, size, size);
    // The loop below indexes size * size * 4 bytes, so a buffer of another length, such as an
    // empty one, has to stop here.
    if (rgba.size() != size_t(size) * size * 4)
        return error("Failed to build thumbnail image");
    ThumbnailImage thumbnail { size, size, std::vector<uint8_t>(size_t(size) * size * 3) };
    // Copies three bytes of each four: at size 144, 82944 bytes of RGBA become 62208 bytes of RGB.
    for (size_t i = 0; i < size_t(size) * size; ++i)
        std::copy_n(&rgba[i * 4], 3, &thumbnail.rgb[i * 3]);
    return thumbnail;
}

// The side of the result depends on the path taken: a 100 × 60 source at size 144 gives 60 × 60
// from the fast path but 144 × 144 from the fallback. Callers should read width and height rather
// than assume size.
Result<ThumbnailImage> create_thumbnail(fs::path const& path, uint32_t size)
{
    auto fast = create_fast_thumbnail(path, size);
    if (fast)
        return fast;
    std::fprintf(stderr, "thumbnail: fast thumbnail failed for %s, using the fallback resampler: %s\n", path.c_str(), fast.error().c_str());
    return create_fallback_thumbnail(path, size);
}

Result<std::string> encode_thumbnail_jpeg(ThumbnailImage const& image)
{
    // The encoder gets a bare pointer, so image.rgb must hold width * height * 3 bytes.
    return image_core::encode_jpeg_rgb(image.rgb.data(), image.width, image.height, THUMBNAIL_JPEG_QUALITY);
}

fs::path thumbnail_cache_path(std::string const& signature, uint32_t size)
{
    // Changing either fixed text changes the keys, so thumbnails stored under the old ones are no
    // longer found. The test spells out the same parts and must change with them. The size goes in
    // as given: a 0 meaning the default must be replaced by 144 before this call.
    auto const key = image_core::compute_cache_key({ "thumb-v3", "macos-imageio-short-crop", signature, std::to_string(size) });
    return app_cache_dir() / "thumbs" / (key + ".jpg");
}

} // namespace lumvexa
