/*
 * Feeds encoded bytes, ready pixels and failures through the clipboard functions and compares the
 * pixels, reasons and texts that come out. Small helpers make test pictures and split a decode
 * into its pixels or its refusal, so a test asks for the outcome it expects. The last test saves
 * real PNG files in a temporary cache folder and decodes one again, which ties the saving and the
 * reading halves together.
 */
#include "commands/pin/pasteboard_image.h"

#include "image_core/vips_handle.h"
#include "test_support/fake_host.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::FakeClipboard;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
namespace fs = std::filesystem;

// A 2 × 1 RGBA PNG: opaque red, then half-transparent blue.
std::string const TINY_PNG = std::string(
    "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x01\x08\x06\0\0\0\xf4\x22\x7f\x8a\0\0\0\x0eIDATx\x9c\x63\xf8\xcf\xc0\x00\x42\x0d\x00\x0f\x7a\x03\x7e\x77\xe9\x7f\x97\0\0\0\0IEND\xae\x42\x60\x82",
    71);
// The blue keeps its full 255 beside an alpha of 128: the decoded colours are not multiplied by
// the alpha.
std::vector<uint8_t> const TINY_PIXELS { 255, 0, 0, 255, 0, 0, 255, 128 };

std::string encode(char const* format, int width, int height, int bands)
{
    image_core::ensure_vips();
    VipsImage* black = nullptr;
    vips_black(&black, width, height, "bands", bands, nullptr);
    void* buffer = nullptr;
    size_t length = 0;
    // EXPECT, as ASSERT works only in functions that return nothing. `format` is a suffix such as
    // ".png", by which libvips picks the encoder.
    EXPECT_EQ(vips_image_write_to_buffer(black, format, &buffer, &length, nullptr), 0);
    g_object_unref(black);
    std::string bytes(static_cast<char*>(buffer), length);
    g_free(buffer);
    return bytes;
}

// The pixels of bytes that decode; a failure's text fails the test.
RgbaImage decoded(std::string_view bytes)
{
    auto result = decode_clipboard_image(bytes);
    if (auto const* failure = std::get_if<ClipboardImageFailure>(&result)) {
        ADD_FAILURE() << failure->text;
        return {};
    }
    return std::get<RgbaImage>(std::move(result));
}

// Why bytes do not decode; nothing when they do.
std::optional<ClipboardImageFailure> refusal(std::string_view bytes)
{
    auto result = decode_clipboard_image(bytes);
    if (auto const* failure = std::get_if<ClipboardImageFailure>(&result))
        return *failure;
    return std::nullopt;
}

TEST(PasteboardImage, DecodesAnyFormatIntoRgba)
{
    auto const png = decoded(TINY_PNG);
    EXPECT_EQ(png.width, 2u);
    EXPECT_EQ(png.height, 1u);
    EXPECT_EQ(png.pixels, TINY_PIXELS);

    // Grey TIFF and RGB JPEG come out as opaque RGBA.
    for (auto const& [format, bands] : { std::pair { ".tif", 1 }, { ".jpg", 3 }, { ".png", 2 } }) {
        SCOPED_TRACE(format);
        auto const image = decoded(encode(format, 3, 2, bands));
        EXPECT_EQ(image.width, 3u);
        ASSERT_EQ(image.pixels.size(), 3u * 2 * 4);
        // Byte 3 is the first pixel's alpha. With 2 bands the second is already alpha and the
        // black picture made it 0; with 1 or 3 the decoder adds an opaque 255.
        EXPECT_EQ(image.pixels[3], bands == 2 ? 0 : 255);
    }

    // Content that only an untrusted decoder reads (SVG, PPM) is refused like garbage.
    for (auto const& bytes : { std::string("definitely not an image"), std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)"),
             std::string("P6\n1 1\n255\n\x01\x02\x03") }) {
        auto const refused = refusal(bytes);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->reason.kind, image_core::ImageFailure::Kind::Damaged);
        EXPECT_TRUE(refused->text.starts_with("Failed to decode clipboard image: ")) << refused->text;
    }

    // The clipboard takes what the pixel limit allows, whatever the shape, and refuses the rest from
    // the header with the one too-large text.
    EXPECT_EQ(decoded(encode(".png", 20000, 1, 1)).width, 20000u);
    // 16001 × 16000 is 256,016,000 pixels, only 16,000 over 256 million, so this tests the limit
    // close to its edge.
    auto const huge = refusal(testing::png_claiming(16001, 16000));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->reason, (image_core::ImageFailure { image_core::ImageFailure::Kind::TooLarge, 16001, 16000 }));
    EXPECT_EQ(huge->text, "16001 × 16000 is larger than the 256-megapixel limit");
}

TEST(PasteboardImage, ReadsBytesOrPixels)
{
    FakeClipboard clipboard;
    // Reading value() needs a success, so these show that an empty clipboard and no clipboard are
    // both a success that holds nothing.
    EXPECT_FALSE(read_clipboard_image_rgba(&clipboard).value());
    EXPECT_FALSE(read_clipboard_image_rgba(nullptr).value());

    clipboard.answer = std::optional<ClipboardImageData>(TINY_PNG);
    EXPECT_EQ(read_clipboard_image_rgba(&clipboard).value()->pixels, TINY_PIXELS);

    clipboard.answer = std::optional<ClipboardImageData>(RgbaImage { 1, 1, { 1, 2, 3, 4 } });
    EXPECT_EQ(read_clipboard_image_rgba(&clipboard).value()->pixels, (std::vector<uint8_t> { 1, 2, 3, 4 }));

    // Each failure with its reason, also for pixels the desktop declared without decoding them.
    using enum image_core::ImageFailure::Kind;
    struct Refusal {
        Result<std::optional<ClipboardImageData>> answer;
        image_core::ImageFailure reason;
        std::string text;
    };
    // The first entry declares 20000 × 20000 with no pixel data at all: the limit has to be judged
    // from the numbers, before the data is used.
    Refusal const refusals[] = {
        { std::optional<ClipboardImageData>(RgbaImage { 20000, 20000, {} }), { TooLarge, 20000, 20000 }, "20000 × 20000 is larger than the 256-megapixel limit" },
        { std::optional<ClipboardImageData>(testing::png_claiming(16001, 16000)), { TooLarge, 16001, 16000 }, "16001 × 16000 is larger than the 256-megapixel limit" },
        { std::optional<ClipboardImageData>(std::string("not an image")), { Damaged }, "Failed to decode clipboard image: unknown image format" },
        { error("The clipboard did not answer"), { NotReadable }, "The clipboard did not answer" },
    };
    for (auto const& refused : refusals) {
        SCOPED_TRACE(refused.text);
        clipboard.answer = refused.answer;
        auto taken = take_clipboard_image(&clipboard);
        ASSERT_TRUE(std::holds_alternative<ClipboardImageFailure>(taken));
        EXPECT_EQ(std::get<ClipboardImageFailure>(taken).reason, refused.reason);
        EXPECT_EQ(std::get<ClipboardImageFailure>(taken).text, refused.text);
        // Asks the clipboard a second time, so the fake has to give its answer again; the kind is
        // lost on this way and the text must be the same.
        EXPECT_EQ(read_clipboard_image_rgba(&clipboard).error(), refused.text);
    }
}

TEST(PasteboardImage, SavesPngFilesInTheClipboardFolder)
{
    TempDir cache;
    ScopedEnv env("LUMVEXA_CACHE_DIR", cache.path().string());
    std::vector<uint8_t> pixels(400, 7);
    // 10 × 10 × 4 is 400 bytes, so 399 is one short; the second size overflows 64 bits when
    // multiplied out and must not pass as a small one.
    EXPECT_EQ(save_clipboard_image(10, 10, std::vector<uint8_t>(399, 7)).error(), "Clipboard image has invalid dimensions");
    EXPECT_EQ(save_clipboard_image(0xFFFFFFFF, 0xFFFFFFFF, {}).error(), "Clipboard image has invalid dimensions");
    // Both refusals come before anything is written, the folder included.
    EXPECT_FALSE(fs::exists(cache / "clipboard"));

    // Two saves right after each other must not share a name, even within one tick of the clock.
    auto const first = save_clipboard_image(10, 10, pixels);
    auto const second = save_clipboard_image(10, 10, pixels);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    for (auto const& path : { *first, *second }) {
        EXPECT_EQ(fs::path(path).parent_path(), cache / "clipboard");
        EXPECT_TRUE(fs::path(path).filename().string().starts_with("clipboard-"));
        EXPECT_EQ(fs::path(path).extension(), ".png");
    }
    // Skips the 10 characters of "clipboard-" to reach the number.
    auto const number = [](std::string const& path) { return std::stoull(fs::path(path).stem().string().substr(10)); };
    EXPECT_LT(number(*first), number(*second));

    auto const saved = decoded(read_text(*first));
    EXPECT_EQ(saved.width, 10u);
    // PNG loses nothing, so the bytes have to return exactly, with the alpha of 7 that a
    // conversion could have disturbed.
    EXPECT_EQ(saved.pixels, pixels);
}

} // namespace
} // namespace lumvexa
