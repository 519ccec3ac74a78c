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
    // Web views cannot show TIFF: it gets a copy even when it fits.
    write_image(dir / "page.tif", 300, 100, 3, pattern);
    struct Case {
        char const* name;
        uint32_t box;
        uint32_t width;
        uint32_t height;
        char const* mime;
    };
    Case const cases[] = {
        { "wide.jpg", 100, 100, 50, "image/jpeg" },
        { "page.tif", 1000, 300, 100, "image/jpeg" },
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
        write_text(dir / "out", preview->bytes);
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

TEST(Preview, RefusesWhatItCannotScaleAndWhatFitsAsItIs)
{
    TempDir const dir;
    write_image(dir / "small.png", 4, 4, 3, pattern);
    write_image(dir / "wide.jpg", 400, 200, 3, pattern);
    write_text(dir / "text.png", "not an image at all");
    write_text(dir / "bomb.png", png_claiming(100000, 100000));
    struct Case {
        char const* name;
        uint32_t box;
    };
    for (auto const& c : { Case { "small.png", 0 }, Case { "small.png", MAX_PREVIEW_BOX + 1 }, Case { "text.png", 64 }, Case { "bomb.png", 64 }, Case { "wide.jpg", 400 }, Case { "small.png", 4 } }) {
        SCOPED_TRACE(c.name);
        auto const file = open_regular_file(dir / c.name);
        ASSERT_TRUE(file);
        EXPECT_FALSE(make_preview(file->get(), c.box));
    }
}

TEST(Preview, HandsAWebViewTheFileOnlyWithinThePixelBudget)
{
    TempDir const dir;
    write_image(dir / "small.png", 640, 480, 3, pattern);
    write_image(dir / "wide.jpg", 400, 200, 3, pattern);
    write_text(dir / "icon.bmp", bmp_of_3x2());
    // Just over the budget, in a shape whose copy is quick to make.
    VipsImage* black = nullptr;
    ASSERT_EQ(vips_black(&black, 65000, 1540, nullptr), 0);
    VipsImagePtr const owned(black);
    save_vips_image(black, dir / "panorama.jpg");
    ASSERT_GT(uint64_t(65000) * 1540, WEB_VIEW_PIXEL_BUDGET);
    write_text(dir / "bomb.png", png_claiming(20000, 20000));
    write_text(dir / "text.png", "not an image at all");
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
        { "panorama.jpg", 0, 8192, 194, true },
        { "panorama.jpg", 650, 650, 15, true },
        { "bomb.png", 0, 0, 0, false },
        { "bomb.png", 64, 0, 0, false },
        { "text.png", 0, 0, 0, false },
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
}

} // namespace
} // namespace lumvexa::image_core
