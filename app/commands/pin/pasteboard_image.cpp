/*
 * Turns what the clipboard holds into 8-bit RGBA pixels and writes such pixels out as PNG files.
 * take_clipboard_image does the reading: ready pixels pass through after a size check, encoded
 * bytes go to decode_clipboard_image, and a failure keeps its kind and its text;
 * read_clipboard_image_rgba keeps only the text. save_clipboard_image is a separate step on plain
 * pixels, so it checks their length itself.
 */
#include "commands/pin/pasteboard_image.h"

#include "core/files.h"
#include "core/glib_memory.h"
#include "core/text.h"
#include "image_core/decoded_image.h"
#include "image_core/vips_handle.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

namespace lumvexa {

namespace {

using image_core::ensure_vips;
using image_core::take_vips_error;
using image_core::VipsImagePtr;

ClipboardImageFailure damaged(std::string const& detail)
{
    return { { image_core::ImageFailure::Kind::Damaged }, "Failed to decode clipboard image: " + detail };
}

// An image over the pixel limit, told with its size.
std::optional<ClipboardImageFailure> over_pixel_limit(uint32_t width, uint32_t height)
{
    auto const failure = image_core::over_pixel_limit(width, height);
    if (!failure)
        return std::nullopt;
    return ClipboardImageFailure { *failure, failure->text() };
}

// Runs one libvips operation that makes `out` from `in`, replacing `in` on success.
template<typename Operation>
bool apply(VipsImagePtr& image, Operation operation)
{
    VipsImage* out = nullptr;
    if (operation(image.get(), &out) != 0)
        return false;
    image.reset(out);
    return true;
}

// A name that no earlier save of this process used, even when the clock stands still.
uint64_t unique_nanos()
{
    static std::atomic<uint64_t> last { 0 };
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    // A clock before 1970 counts as 0; cast to unsigned it would become a huge number that later
    // names could only count up from.
    uint64_t const clock = now.count() < 0 ? 0 : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    uint64_t previous = last.load();
    uint64_t next;
    do {
        // With 100 used last, a clock at 100 or set back to 90 gives 101, and a clock at 250 gives
        // 250. If another thread stored a number in between, the exchange fails, loads that number
        // into `previous` and the loop tries again.
        next = std::max(clock, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

} // namespace

std::variant<RgbaImage, ClipboardImageFailure> decode_clipboard_image(std::string_view bytes)
{
    ensure_vips();
    auto const format = image_core::format_from_signature(std::span(reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size()));
    if (!format || !image_core::source_loader(*format))
        return damaged("unknown image format");
    // The source borrows the bytes; they outlive every use below.
    std::unique_ptr<VipsSource, decltype(&g_object_unref)> source(vips_source_new_from_memory(bytes.data(), bytes.size()), &g_object_unref);
    VipsImagePtr image(source ? image_core::load_source(*format, source.get()) : nullptr);
    if (!image)
        return damaged(take_vips_error("unknown image format"));
    auto const width = static_cast<uint32_t>(vips_image_get_width(image.get()));
    auto const height = static_cast<uint32_t>(vips_image_get_height(image.get()));
    // Must come before the buffer is allocated and pixels are computed, as the size is whatever
    // the header claims; it keeps the buffer to about a gigabyte, 256 megapixels × 4 bytes.
    if (auto const too_large = over_pixel_limit(width, height))
        return *too_large;

    // The order matters, as a step looks at the image the one before left. Conversion to sRGB
    // comes first and gives grey its three colour bands: grey goes 1 → 3 → 4 bands, grey with
    // alpha 2 → 4, and RGB gets an opaque alpha of 255. Bands beyond the fourth are dropped. The
    // chain stops at the first step that fails.
    bool const converted = apply(image, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); })
        && (vips_image_get_format(image.get()) == VIPS_FORMAT_UCHAR || apply(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); }))
        && (vips_image_get_bands(image.get()) != 3 || apply(image, [](VipsImage* in, VipsImage** out) { return vips_bandjoin_const1(in, out, 255.0, nullptr); }))
        && (vips_image_get_bands(image.get()) <= 4 || apply(image, [](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 4, nullptr); }));
    // The copy below moves 4 bytes a pixel, so another band count must not get past here.
    if (!converted || vips_image_get_bands(image.get()) != 4)
        return damaged(take_vips_error("unsupported pixel layout"));

    // Rows go straight into the one buffer: a large image is held once, never twice.
    size_t const row_bytes = size_t(width) * 4;
    RgbaImage decoded { width, height, std::vector<uint8_t>(row_bytes * height) };
    // Rectangles are placed by their own position, so their order does not matter: in an image 100
    // pixels wide, row 8 at left 0 starts at byte 8 × 400 = 3200.
    auto const computed = image_core::compute_rows(image.get(), [&](VipsRegion* region, VipsRect const& rect) {
        for (int y = 0; y < rect.height; ++y)
            std::memcpy(&decoded.pixels[size_t(rect.top + y) * row_bytes + size_t(rect.left) * 4],
                VIPS_REGION_ADDR(region, rect.left, rect.top + y), size_t(rect.width) * 4);
    });
    if (!computed)
        return damaged(computed.error());
    return decoded;
}

std::variant<std::optional<RgbaImage>, ClipboardImageFailure> take_clipboard_image(Clipboard* clipboard)
{
    if (!clipboard)
        return std::optional<RgbaImage> {};
    auto read = clipboard->read_image();
    if (!read)
        return ClipboardImageFailure { { image_core::ImageFailure::Kind::NotReadable }, read.error() };
    if (!*read)
        return std::optional<RgbaImage> {};
    if (auto* pixels = std::get_if<RgbaImage>(&**read)) {
        if (auto const too_large = over_pixel_limit(pixels->width, pixels->height))
            return *too_large;
        return std::optional<RgbaImage>(std::move(*pixels));
    }
    auto decoded = decode_clipboard_image(std::get<std::string>(**read));
    if (auto* failure = std::get_if<ClipboardImageFailure>(&decoded))
        return std::move(*failure);
    return std::optional<RgbaImage>(std::get<RgbaImage>(std::move(decoded)));
}

Result<std::optional<RgbaImage>> read_clipboard_image_rgba(Clipboard* clipboard)
{
    auto taken = take_clipboard_image(clipboard);
    if (auto* failure = std::get_if<ClipboardImageFailure>(&taken))
        return error(std::move(failure->text));
    return std::get<std::optional<RgbaImage>>(std::move(taken));
}

Result<std::string> save_clipboard_image(uint32_t width, uint32_t height, std::vector<uint8_t> pixels)
{
    uint64_t const row_bytes = uint64_t(width) * 4;
    // Guards the product below against wrapping: 4294967295 × 4294967295 × 4 does not fit 64 bits
    // and could pass as a small size. Height 0 is left out so as not to divide by it.
    if (height != 0 && row_bytes > std::numeric_limits<uint64_t>::max() / height)
        return error("Clipboard image has invalid dimensions");
    uint64_t const needed = row_bytes * height;
    if (needed > pixels.size())
        return error("Clipboard image has invalid dimensions");

    ensure_vips();
    // libvips does not copy this memory, so `pixels` must stay alive and unchanged until the PNG
    // is written.
    VipsImagePtr image(vips_image_new_from_memory(pixels.data(), needed, static_cast<int>(width), static_cast<int>(height), 4, VIPS_FORMAT_UCHAR));
    if (!image)
        return error(take_vips_error("Failed to encode clipboard image"));
    image->Type = VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    size_t length = 0;
    // Light compression: the file is a short-lived cache copy and a pin waits for it.
    if (vips_pngsave_buffer(image.get(), &buffer, &length, "compression", 1, nullptr) != 0)
        return error(take_vips_error("Failed to encode clipboard image"));
    // Frees the encoder's buffer on the way out, also when the write below fails and TRY returns.
    std::unique_ptr<void, GFree> const png(buffer);

    auto const path = app_cache_dir() / "clipboard" / ("clipboard-" + std::to_string(unique_nanos()) + ".png");
    TRY(write_file_atomic(path, std::string_view(static_cast<char const*>(buffer), length), Flush::No));
    return to_utf8_lossy(path.native());
}

} // namespace lumvexa
