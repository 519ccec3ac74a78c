#pragma once

// A small copy of an image for showing it scaled down: decoded at a reduced size where the format
// allows it (JPEG), so it costs a fraction of a full decode.

#include "core/glib_memory.h"
#include "core/result.h"
#include "image_core/checked_source.h"
#include "image_core/decoded_image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumvexa::image_core {

// The largest box edge a preview may be asked for.
inline constexpr uint32_t MAX_PREVIEW_BOX = 8192;

struct EncodedPreview {
    // The encoded file as the encoder made it (g_malloc'd), held once: a copy of a large picture
    // takes hundreds of megabytes.
    std::unique_ptr<char, GFree> data;
    size_t size { 0 };
    // "image/jpeg", or "image/png" for an image with transparency.
    std::string mime;
    uint32_t width { 0 };
    uint32_t height { 0 };

    [[nodiscard]] std::string_view bytes() const { return { data.get(), size }; }
};

// The picture of `opened` scaled down to fit a `box` × `box` square (never enlarged) and turned as
// its orientation tag says, its pixels computed as they are asked for: at a reduced size where the
// decoder allows it, from a reduced-resolution copy of the picture where the file holds one (TIFF),
// else from the whole. Damaged pixel data fails the computing, as it fails the
// file's metadata: no copy shows a part of a picture. Takes `opened.image`. Null, with libvips'
// error set, when that fails. Any thread.
[[nodiscard]] VipsImage* fit_into_box(CheckedImage& opened, uint32_t box);

// The image in the open file `fd` (which is not taken) turned as its orientation tag says and
// scaled down to fit a `box` × `box` square (never enlarged), without metadata. Fails for box 0,
// for formats the application cannot read, for content that does not match its format, for images
// over the pixel limit (with the too-large text) and for images that fit the box already (the file
// itself or make_full_size_copy shows them better). A copy made from every pixel tells the file's
// pixel verdict. Any thread.
[[nodiscard]] Result<EncodedPreview> make_preview(int fd, uint32_t box);

// The image in the open file `fd` (which is not taken) at its full size, turned as its
// orientation tag says, as a PNG of its exact pixels that keeps only the colour profile. Web views
// honour the tag of some files and not of others, and decode only some formats (web_view_decodes):
// a file with the tag, or one the web view does not decode (HEIF turned by the decoder as the file
// says), is shown only through this copy, and so is a file far larger than its picture needs
// (larger_than_picture_needs). Nothing for other images (the file itself shows them as they are).
// Fails for formats the application cannot read and for images over the pixel limit. A copy tells
// the file's pixel verdict. Any thread.
[[nodiscard]] Result<std::optional<EncodedPreview>> make_full_size_copy(int fd);

// What a file may hold beside its pixels: metadata, colour profiles, embedded previews.
inline constexpr uint64_t ROOM_BESIDE_PIXELS = uint64_t(16) << 20;

// What a format may store, at worst, for each row of each frame beside its pixels' data: a PNG's
// filter bytes (two with interlacing), a BMP's padding or the end of an RLE row.
inline constexpr uint64_t ROW_FRAMING_BYTES = 4;

// Whether the open file `fd` (not taken) is larger than the pixels its header declares (`declared`)
// could need: the bytes of every frame as decoded, grown as far as the format's coding grows data it
// cannot compress at worst (to 10/8 in a PNG, 3/2 in a GIF, 3 times in a JPEG ...),
// ROW_FRAMING_BYTES for each row and ROOM_BESIDE_PIXELS: a picture followed by padding, appended
// data or the rest of a broken download. A web view reads and keeps every byte of a file it is
// handed, so such a file never goes to one whole. Any thread.
[[nodiscard]] bool larger_than_picture_needs(int fd, DeclaredPixels const& declared);

// Images whose header declares more pixels than this are never handed to a web view whole: it
// decodes what it gets in full and keeps it (a 100-megapixel image takes 400 MB there).
inline constexpr uint64_t WEB_VIEW_PIXEL_BUDGET = 100'000'000;

// The box of the copy handed in place of such an image: 64 MB in the web view, where a view keeps
// the copies of the pictures a step away beside it.
inline constexpr uint32_t WHOLE_IMAGE_COPY_BOX = 4096;

// The file as it is, read from its start.
struct WholeFile { };

using WebViewImage = std::variant<WholeFile, EncodedPreview>;

// What a web view is handed for the image in the open file `fd` (not taken):
// - with `box` > 0, the copy of make_preview when it makes one;
// - else, when its header declares at most WEB_VIEW_PIXEL_BUDGET pixels, the copy of
//   make_full_size_copy when it makes one, or the file itself when the web view decodes it and the
//   file is not larger than its picture needs;
// - else a copy that fits WHOLE_IMAGE_COPY_BOX.
// Fails when none of these can be had: the image cannot be shown; so for the file itself once its
// pixels were found damaged, of which the web view would show a part. Any thread.
[[nodiscard]] Result<WebViewImage> image_for_web_view(int fd, uint32_t box);

} // namespace lumvexa::image_core
