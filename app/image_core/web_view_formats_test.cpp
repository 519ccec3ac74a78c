#include "image_core/web_view_formats.h"

#include "core/files.h"
#include "image_core/bitmap_headers.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa::image_core {
namespace {

using namespace lumvexa::testing;

// The icon's largest image is shown; of equal ones the deepest, of equal ones the first; an edge
// stored as 0 is 256.
TEST(BitmapHeaders, AnIconShowsItsLargestDeepestImage)
{
    TempDir const dir;
    std::string const png = "\x89PNG\r\n\x1a\n";
    std::string const dib = bmp_of_one_colour(40, false, 4, 4, 0, 0, 0).substr(14);
    struct Case {
        char const* name;
        std::vector<IconImage> images;
        uint16_t shown;
    };
    Case const cases[] = {
        { "deepest", { { 16, 16, 32, png }, { 32, 32, 8, dib }, { 32, 32, 32, png }, { 32, 32, 32, dib } }, 2 },
        { "largest first", { { 0, 0, 32, dib }, { 48, 48, 32, png } }, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir / "icon.ico", icon_of(c.images));
        auto const file = open_regular_file(dir / "icon.ico");
        ASSERT_TRUE(file);
        auto const entry = shown_icon_entry(file->get());
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->index, c.shown);
        EXPECT_EQ(entry->png, c.images[c.shown].data == png);
        EXPECT_EQ(entry->dib.size, entry->png ? 0u : 40u);
    }
    write_text(dir / "cut.ico", icon_of({ { 16, 16, 32, png } }).substr(0, 20));
    auto const cut = open_regular_file(dir / "cut.ico");
    ASSERT_TRUE(cut);
    EXPECT_FALSE(shown_icon_entry(cut->get()));
}

// The headers are read where they stand; what the web view makes of each variant is held to the
// web view itself by the end-to-end test.
TEST(WebViewFormats, TellsTheVariantsTheWebViewDecodes)
{
    TempDir const dir;
    for (auto const* name : { "a.png", "a.jpg", "a.gif", "a.webp", "a.tif", "a.heic" })
        write_image(dir / name, 8, 6, 3, pattern);
    auto const icon_png = make_vips_image(16, 16, 4, pattern);
    auto const v3 = bmp_of_one_colour(56, true, 4, 4, 0, 0, 0);
    write_text(dir / "v1.bmp", bmp_of_3x2());
    write_text(dir / "v1-bitfields.bmp", bmp_of_one_colour(40, true, 4, 4, 0, 0, 0));
    write_text(dir / "v3.bmp", v3);
    write_text(dir / "v3-rgb.bmp", bmp_of_one_colour(56, false, 4, 4, 0, 0, 0));
    write_text(dir / "v5-bitfields.bmp", bmp_of_one_colour(124, true, 4, 4, 0, 0, 0));
    write_text(dir / "cut.bmp", bmp_of_3x2().substr(0, 20));
    write_text(dir / "png.ico", icon_of({ { 16, 16, 32, encoded(icon_png.get(), ".png") } }));
    write_text(dir / "bmp.ico", icon_of({ { 4, 4, 24, bmp_of_one_colour(40, false, 4, 8, 0, 0, 0).substr(14) } }));
    write_text(dir / "v3.ico", icon_of({ { 4, 4, 32, v3.substr(14) } }));
    write_text(dir / "text.png", "not an image at all");
    struct Case {
        char const* name;
        bool decodes;
    };
    Case const cases[] = {
        { "a.png", true }, { "a.jpg", true }, { "a.gif", true }, { "a.webp", true }, { "a.tif", false }, { "a.heic", false },
        { "v1.bmp", true }, { "v1-bitfields.bmp", true }, { "v3.bmp", false }, { "v3-rgb.bmp", true }, { "v5-bitfields.bmp", true },
        { "cut.bmp", false }, { "png.ico", true }, { "bmp.ico", true }, { "v3.ico", false }, { "text.png", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const file = open_regular_file(dir / c.name);
        ASSERT_TRUE(file);
        EXPECT_EQ(web_view_decodes(file->get()), c.decodes);
    }
}

} // namespace
} // namespace lumvexa::image_core
