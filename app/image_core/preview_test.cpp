#include "image_core/preview.h"

#include "core/files.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa::image_core {
namespace {

using namespace lumvexa::testing;

TEST(Preview, FitsTheBoxWithoutEnlargingAndKeepsTransparency)
{
    TempDir const dir;
    write_image(dir / "wide.jpg", 400, 200, 3, pattern);
    // An eighth of it would fall just short of the box: decoded at a quarter, then scaled.
    write_image(dir / "large.jpg", 1000, 500, 3, pattern);
    write_image(dir / "clear.png", 300, 600, 4, pattern);
    write_image(dir / "page.tif", 600, 200, 3, pattern);
    struct Case {
        char const* name;
        uint32_t box;
        uint32_t width;
        uint32_t height;
        char const* mime;
    };
    Case const cases[] = {
        { "wide.jpg", 100, 100, 50, "image/jpeg" },
        { "page.tif", 300, 300, 100, "image/jpeg" },
        { "large.jpg", 126, 126, 63, "image/jpeg" },
        { "clear.png", 150, 75, 150, "image/png" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.box));
        auto const file = open_regular_file(dir / c.name);
        ASSERT_TRUE(file);
        auto const preview = make_preview(file->get(), c.box);
        ASSERT_TRUE(preview) << preview.error();
        EXPECT_EQ(preview->mime, c.mime);
        write_text(dir / "out", preview->bytes());
        auto const pixels = load_pixels(dir / "out");
        EXPECT_EQ(pixels.width, int(c.width));
        EXPECT_EQ(pixels.height, int(c.height));
        EXPECT_EQ(pixels.bands, c.mime == std::string("image/png") ? 4 : 3);
    }
}

TEST(Preview, TurnsAsTheOrientationTagSays)
{
    TempDir const dir;
    auto image = make_vips_image(400, 200, 3, pattern);
    vips_image_set_int(image.get(), "orientation", 6);
    save_vips_image(image.get(), dir / "turned.jpg");
    auto const file = open_regular_file(dir / "turned.jpg");
    ASSERT_TRUE(file);
    auto const preview = make_preview(file->get(), 100);
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(preview->width, 50u);
    EXPECT_EQ(preview->height, 100u);
}

// A picture whose quarters differ, so that any turn or mirror shows.
double quarters(uint32_t x, uint32_t y, int c)
{
    bool const left = x < 40;
    bool const top = y < 30;
    return c == 0 ? (left ? 240.0 : 10.0) : c == 1 ? (top ? 240.0 : 10.0)
                                                   : (left == top ? 200.0 : 40.0);
}

// The scaled copy (libvips' own turn) and the full upright copy (ours) of a TIFF, which web views do
// not decode, show every orientation alike, and the full copy holds the exact pixels, with no tag
// left to turn them again.
TEST(Preview, EveryOrientationShowsUprightInBothCopies)
{
    TempDir const dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        auto const path = dir / ("o" + std::to_string(orientation) + ".tif");
        write_oriented_image(path, 80, 60, 3, quarters, orientation);
        auto const file = open_regular_file(path);
        ASSERT_TRUE(file);
        auto const scaled = make_preview(file->get(), 40);
        ASSERT_TRUE(scaled) << scaled.error();
        write_text(dir / "scaled", scaled->bytes());
        auto const small = load_pixels(dir / "scaled");
        ASSERT_EQ(small.width, 40);
        ASSERT_EQ(small.height, 30);
        for (auto const& [x, y] : { std::pair { 10, 7 }, std::pair { 30, 7 }, std::pair { 10, 22 }, std::pair { 30, 22 } })
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(small.at(x, y, c), quarters(x * 2, y * 2, c), 12) << x << "," << y;

        auto const full = make_full_size_copy(file->get());
        ASSERT_TRUE(full) << full.error();
        ASSERT_TRUE(*full);
        EXPECT_EQ((*full)->mime, "image/png");
        write_text(dir / "full.png", (*full)->bytes());
        auto const pixels = load_pixels(dir / "full.png");
        ASSERT_EQ(pixels.width, 80);
        ASSERT_EQ(pixels.height, 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(pixels.at(x, y, c), quarters(x, y, c)) << x << "," << y;
        VipsImagePtr const header(vips_image_new_from_file((dir / "full.png").c_str(), nullptr));
        EXPECT_EQ(vips_image_get_orientation(header.get()), 1);
    }
}

// A tagged photograph small enough to show as it is still gets its turned copy; that copy and a
// scaled one keep its colour profile for the web view's colour management.
TEST(Preview, CopiesKeepTheColourProfile)
{
    TempDir const dir;
    auto image = make_vips_image(30, 20, 3, pattern);
    vips_image_set_int(image.get(), VIPS_META_ORIENTATION, 6);
    VipsImage* tagged = nullptr;
    ASSERT_EQ(vips_icc_transform(image.get(), &tagged, "p3", "embedded", FALSE, "input_profile", "srgb", nullptr), 0) << take_vips_error();
    VipsImagePtr const with_profile(tagged);
    save_vips_image(with_profile.get(), dir / "p3.jpg");
    auto const file = open_regular_file(dir / "p3.jpg");
    ASSERT_TRUE(file);
    EXPECT_FALSE(make_preview(file->get(), 64));
    auto const full = make_full_size_copy(file->get());
    ASSERT_TRUE(full) << full.error();
    ASSERT_TRUE(*full);
    EXPECT_EQ((*full)->width, 20u);
    EXPECT_EQ((*full)->height, 30u);
    write_text(dir / "full.png", (*full)->bytes());
    VipsImagePtr const copy(vips_image_new_from_file((dir / "full.png").c_str(), nullptr));
    EXPECT_TRUE(vips_image_get_typeof(copy.get(), VIPS_META_ICC_NAME));
    EXPECT_FALSE(vips_image_get_typeof(copy.get(), VIPS_META_EXIF_NAME));

    auto const scaled = make_preview(file->get(), 16);
    ASSERT_TRUE(scaled) << scaled.error();
    write_text(dir / "scaled.jpg", scaled->bytes());
    VipsImagePtr const small(vips_image_new_from_file((dir / "scaled.jpg").c_str(), nullptr));
    EXPECT_EQ(vips_image_get_height(small.get()), 16);
    EXPECT_TRUE(vips_image_get_typeof(small.get(), VIPS_META_ICC_NAME));
    EXPECT_EQ(vips_image_get_orientation(small.get()), 1);
}

TEST(Preview, RefusesWhatItCannotScaleAndWhatFitsAsItIs)
{
    TempDir const dir;
    write_image(dir / "small.png", 4, 4, 3, pattern);
    write_image(dir / "wide.jpg", 400, 200, 3, pattern);
    write_text(dir / "text.png", "not an image at all");
    write_text(dir / "bomb.png", png_claiming(100000, 100000));
    // Headers that read over pixel data that does not: no copy shows a part of the picture.
    write_image(dir / "large.png", 400, 300, 3, pattern);
    write_image(dir / "large.jpg", 400, 300, 3, pattern);
    for (auto const* name : { "large.png", "large.jpg" }) {
        auto const whole = read_text(dir / name);
        write_text(dir / (std::string("cut-") + name), whole.substr(0, whole.size() / 2));
    }
    struct Case {
        char const* name;
        uint32_t box;
    };
    for (auto const& c : { Case { "small.png", 0 }, Case { "small.png", MAX_PREVIEW_BOX + 1 }, Case { "text.png", 64 }, Case { "bomb.png", 64 },
             Case { "wide.jpg", 400 }, Case { "small.png", 4 }, Case { "cut-large.png", 64 }, Case { "cut-large.jpg", 64 } }) {
        SCOPED_TRACE(c.name);
        auto const file = open_regular_file(dir / c.name);
        ASSERT_TRUE(file);
        EXPECT_FALSE(make_preview(file->get(), c.box));
    }
}

TEST(Preview, HandsAWebViewTheFileOnlyWithinThePixelBudgetAndWhatItsPictureNeeds)
{
    TempDir const dir;
    write_image(dir / "small.png", 640, 480, 3, pattern);
    write_image(dir / "wide.jpg", 400, 200, 3, pattern);
    write_text(dir / "icon.bmp", bmp_of_3x2());
    // Pictures followed by zeros (holes: the files take no room), and one just within the bound.
    auto const padded = [&](char const* source, char const* name, uint64_t size) {
        fs::copy_file(dir / source, dir / name);
        fs::resize_file(dir / name, size);
    };
    padded("small.png", "tail.png", uint64_t(2) << 30);
    // What the header of a 640 × 480 RGB PNG says its file may need: 3 bytes a pixel, which deflate
    // may store in 10/8 of them, 4 bytes a row, and the room beside.
    uint64_t const rgb_needs = 640 * 480 * 3 * 10 / 8 + 480 * ROW_FRAMING_BYTES + ROOM_BESIDE_PIXELS;
    padded("small.png", "roomy.png", rgb_needs);
    padded("small.png", "over.png", rgb_needs + 1);
    // 16-bit RGBA needs 8 bytes a pixel: the same tail is room it may need.
    write_image(dir / "deep.png", 640, 480, 4, pattern, VIPS_FORMAT_USHORT);
    padded("deep.png", "deep-tail.png", rgb_needs + 1);
    // Eight frames need eight times the room of one.
    auto frames = make_vips_image(320, 240 * 8, 3, pattern);
    vips_image_set_int(frames.get(), VIPS_META_PAGE_HEIGHT, 240);
    save_vips_image(frames.get(), dir / "frames.gif");
    write_image(dir / "still.gif", 320, 240, 3, pattern);
    uint64_t const still_needs = 320 * 240 * 4 * 12 / 8 + 240 * ROW_FRAMING_BYTES + ROOM_BESIDE_PIXELS;
    padded("frames.gif", "frames-tail.gif", still_needs + 1);
    padded("still.gif", "still-tail.gif", still_needs + 1);
    // Noise at the best quality, which JPEG's codes store in almost twice its bytes: its file is far
    // larger than the pixels and the room beside, and needs all of it.
    VipsImage* noise = nullptr;
    VipsImage* binary = nullptr;
    ASSERT_EQ(vips_gaussnoise(&noise, 5000, 5000, nullptr), 0);
    VipsImagePtr const owned_noise(noise);
    ASSERT_EQ(vips_moreeq_const1(noise, &binary, 128, nullptr), 0);
    VipsImagePtr const owned_binary(binary);
    save_vips_image(binary, dir / "noise.jpg", "[Q=100]");
    ASSERT_GT(fs::file_size(dir / "noise.jpg"), uint64_t(5000) * 5000 + ROOM_BESIDE_PIXELS);
    padded("wide.jpg", "padded.jpg", uint64_t(512) << 20);
    padded("icon.bmp", "tail.bmp", uint64_t(64) << 20);
    write_image(dir / "large.png", 400, 300, 3, pattern);
    auto const whole = read_text(dir / "large.png");
    write_text(dir / "cut-tail.png", whole.substr(0, whole.size() / 2));
    fs::resize_file(dir / "cut-tail.png", uint64_t(64) << 20);
    // Just over the budget, in a shape whose copy is quick to make.
    VipsImage* black = nullptr;
    ASSERT_EQ(vips_black(&black, 65000, 1540, nullptr), 0);
    VipsImagePtr const owned(black);
    save_vips_image(black, dir / "panorama.jpg");
    ASSERT_GT(uint64_t(65000) * 1540, WEB_VIEW_PIXEL_BUDGET);
    write_text(dir / "bomb.png", png_claiming(20000, 20000));
    // A picture of 1 × 1 to libnsgif, of the size of its screen to a web view.
    write_text(dir / "screen.gif", gif_claiming(65535, 65535));
    write_text(dir / "text.png", "not an image at all");
    // Web views decode no HEIF, no TIFF and not every BMP: a copy at every size.
    write_image(dir / "photo.heic", 64, 48, 3, pattern);
    write_image(dir / "scan.tif", 60, 40, 3, pattern);
    write_text(dir / "v3.bmp", bmp_of_one_colour(56, true, 6, 4, 10, 20, 30));
    auto const png = read_text(dir / "small.png");
    write_text(dir / "cut.png", png.substr(0, png.size() / 2));
    write_text(dir / "cut-whole.png", png.substr(0, png.size() / 2));
    struct Case {
        char const* name;
        uint32_t box;
        // The copy's size; 0 × 0 for the file itself.
        uint32_t width;
        uint32_t height;
        bool shown;
    };
    Case const cases[] = {
        { "small.png", 0, 0, 0, true },
        { "small.png", MAX_PREVIEW_BOX, 0, 0, true },
        { "icon.bmp", 16, 0, 0, true },
        { "wide.jpg", 100, 100, 50, true },
        { "panorama.jpg", 0, WHOLE_IMAGE_COPY_BOX, 97, true },
        { "panorama.jpg", MAX_PREVIEW_BOX, MAX_PREVIEW_BOX, 194, true },
        { "panorama.jpg", 650, 650, 15, true },
        { "bomb.png", 0, 0, 0, false },
        { "bomb.png", 64, 0, 0, false },
        { "screen.gif", 0, 0, 0, false },
        { "text.png", 0, 0, 0, false },
        { "photo.heic", 0, 64, 48, true },
        { "photo.heic", 100, 64, 48, true },
        { "photo.heic", 32, 32, 24, true },
        { "scan.tif", 0, 60, 40, true },
        { "scan.tif", 64, 60, 40, true },
        { "scan.tif", 30, 30, 20, true },
        { "v3.bmp", 0, 6, 4, true },
        { "v3.bmp", 3, 3, 2, true },
        { "tail.png", 0, 640, 480, true },
        { "tail.png", 1024, 640, 480, true },
        { "tail.png", 320, 320, 240, true },
        { "roomy.png", 0, 0, 0, true },
        { "over.png", 0, 640, 480, true },
        { "deep-tail.png", 0, 0, 0, true },
        { "frames-tail.gif", 0, 0, 0, true },
        { "still-tail.gif", 0, 320, 240, true },
        { "noise.jpg", 0, 0, 0, true },
        { "padded.jpg", 0, 400, 200, true },
        { "padded.jpg", MAX_PREVIEW_BOX, 400, 200, true },
        { "tail.bmp", 0, 3, 2, true },
        // Damaged, with a tail: no copy can be made, and the file is not handed whole instead.
        { "cut-tail.png", 0, 0, 0, false },
        // A copy that finds the pixels damaged hands over no file either, then or later.
        { "cut.png", 64, 0, 0, false },
        { "cut.png", 0, 0, 0, false },
        // Asked for whole, it goes, decoded by nothing here (the page hears the asset's check).
        { "cut-whole.png", 0, 0, 0, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.box));
        auto const file = open_regular_file(dir / c.name);
        ASSERT_TRUE(file);
        auto const shown = image_for_web_view(file->get(), c.box);
        ASSERT_EQ(bool(shown), c.shown);
        if (!shown)
            continue;
        auto const* copy = std::get_if<EncodedPreview>(&*shown);
        EXPECT_EQ(copy ? copy->width : 0, c.width);
        EXPECT_EQ(copy ? copy->height : 0, c.height);
    }

    // The copy in place of a file with a tail holds the picture's exact pixels.
    auto const file = open_regular_file(dir / "tail.png");
    ASSERT_TRUE(file);
    auto const shown = image_for_web_view(file->get(), 0);
    ASSERT_TRUE(shown);
    write_text(dir / "copy.png", std::get<EncodedPreview>(*shown).bytes());
    EXPECT_EQ(load_pixels(dir / "copy.png").samples, load_pixels(dir / "small.png").samples);
}

// A TIFF's pages may be other pictures, also when each is half the one before: a scaled copy is made
// from the first page, or from a copy of it at a reduced resolution that the file marks as such and
// that still covers the box.
TEST(Preview, ATiffIsScaledFromItsFirstPageOrACopyOfItMarkedAsReduced)
{
    TempDir const dir;
    std::array<uint8_t, 3> const red { 200, 40, 40 };
    std::array<uint8_t, 3> const green { 40, 180, 60 };
    std::array<uint8_t, 3> const blue { 40, 60, 200 };
    TiffImage const first { 400, 200, red };
    auto const pyramid = tiff_of({ first, { 200, 100, green, 1 }, { 100, 50, blue, 1 } });
    struct Case {
        char const* name;
        std::string content;
        uint32_t box;
        std::array<uint8_t, 3> shown;
    };
    Case const cases[] = {
        { "two-pages.tif", tiff_of({ first, { 200, 100, blue, 2 } }), 100, red },
        { "unmarked.tif", tiff_of({ first, { 200, 100, blue }, { 100, 50, green } }), 100, red },
        { "pyramid.tif", pyramid, 100, blue },
        { "pyramid.tif", pyramid, 150, green },
        { "pyramid.tif", pyramid, 300, red },
        { "sub-images.tif", tiff_of({ first }, { { 200, 100, green, 1 }, { 100, 50, blue, 1 } }), 150, green },
        { "big-endian.tif", tiff_of({ first, { 200, 100, green, 1 } }, {}, true), 150, green },
        // Marked, but of another shape, or a copy of a later page.
        { "other-shape.tif", tiff_of({ first, { 100, 100, green, 1 } }), 100, red },
        { "later.tif", tiff_of({ first, { 400, 200, blue, 2 }, { 200, 100, green, 1 } }), 100, red },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.box));
        write_text(dir / c.name, c.content);
        auto const file = open_regular_file(dir / c.name);
        ASSERT_TRUE(file);
        auto const preview = make_preview(file->get(), c.box);
        ASSERT_TRUE(preview) << preview.error();
        EXPECT_EQ(preview->width, c.box);
        EXPECT_EQ(preview->height, c.box / 2);
        write_text(dir / "out", preview->bytes());
        auto const pixels = load_pixels(dir / "out");
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixels.at(pixels.width / 2, pixels.height / 2, channel), c.shown[size_t(channel)], 8) << channel;
    }
}

} // namespace
} // namespace lumvexa::image_core
