/*
 * Checks thumbnails both through the two commands and by calling the fast and fallback functions
 * directly. Each test writes small pictures into its own temporary folder, makes thumbnails from
 * them and then looks at sizes, single pixels, error texts or cache files. Where both paths should
 * agree, one loop runs the same assertions over both results. Pixel checks allow a margin where
 * lossy coding or scaling may shift a value.
 */
#include "commands/image/thumbnail.h"

#include "core/base64.h"
#include "file_access/file_signature.h"
#include "image_core/cache_key.h"
#include "test_support/run_command.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumvexa {
namespace {

using namespace lumvexa::testing;

// Gives each test an empty cache inside its own folder, so that a thumbnail cached by one test is
// not a hit in another. cache is initialised from dir, so dir must stay declared first.
struct ThumbnailTest : ::testing::Test {
    TempDir dir;
    ScopedEnv cache { "LUMVEXA_CACHE_DIR", (dir / "cache").string() };
};

TEST_F(ThumbnailTest, CachesA144SquareJpegUnderTheKeyOfTheSignature)
{
    write_image(dir / "wide.png", 400, 300, 3, pattern);
    // Size 0 asks for the default: the key below is built with "144".
    auto const answer = run_command("get_thumbnail_path", { { "path", (dir / "wide.png").string() }, { "size", 0 } });
    ASSERT_TRUE(answer) << answer.error();
    // The key is put together by hand instead of through thumbnail_cache_path, so that an
    // unplanned change to its parts fails here.
    auto const key = image_core::compute_cache_key({ "thumb-v3", "macos-imageio-short-crop", compute_file_signature(dir / "wide.png"), "144" });
    EXPECT_EQ(answer->get<std::string>(), (dir / "cache" / "thumbs" / (key + ".jpg")).string());
    auto const thumbnail = load_pixels(answer->get<std::string>());
    EXPECT_EQ(thumbnail.width, 144);
    EXPECT_EQ(thumbnail.height, 144);
    EXPECT_EQ(thumbnail.bands, 3);
    // A JPEG file starts with these three bytes.
    EXPECT_EQ(read_text(answer->get<std::string>()).substr(0, 3), "\xff\xd8\xff");

    // A hit answers the file as it is, without making it again.
    write_text(answer->get<std::string>(), "left as is");
    // The explicit 144 must reach the same file as the 0 above, since both end in the same key.
    auto const again = run_command("get_thumbnail_path", { { "path", (dir / "wide.png").string() }, { "size", 144 } });
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *answer);
    EXPECT_EQ(read_text(answer->get<std::string>()), "left as is");

    // Another size, or a touched source, gives another file.
    auto const bigger = run_command("get_thumbnail_path", { { "path", (dir / "wide.png").string() }, { "size", 288 } });
    ASSERT_TRUE(bigger);
    EXPECT_NE(*bigger, *answer);
    // The bytes of the picture stay the same; the modification time is part of the signature, and
    // that alone changes the key.
    set_mtime(dir / "wide.png", 1000);
    auto const touched = run_command("get_thumbnail_path", { { "path", (dir / "wide.png").string() }, { "size", 144 } });
    ASSERT_TRUE(touched);
    EXPECT_NE(*touched, *answer);
}

TEST_F(ThumbnailTest, OrientationTransparencyAndSmallSources)
{
    // Stored 60 × 40 with orientation 6 (turn clockwise): shown 40 × 60, the red left band on top.
    auto const red_left = make_vips_image(60, 40, 3, [](uint32_t x, uint32_t, int c) { return x < 20 ? (c == 0 ? 255.0 : 0.0) : 255.0; });
    vips_image_set_int(red_left.get(), VIPS_META_ORIENTATION, 6);
    save_vips_image(red_left.get(), dir / "turned.jpg", "[Q=95]");
    // Both paths turn it as every view shows it.
    for (auto const& turned : { create_fast_thumbnail(dir / "turned.jpg", 40), create_fallback_thumbnail(dir / "turned.jpg", 40) }) {
        ASSERT_TRUE(turned) << turned.error();
        ASSERT_EQ(turned->width, 40u);
        // Row 2, column 20 of a 40-pixel-wide square. The shown 40 × 60 picture loses 10 rows at
        // the top and 10 at the bottom, so its 20 red rows leave rows 0 to 9 red. Without the
        // turn, red would cover only the left 10 columns and this pixel would be white, failing
        // the green check.
        uint8_t const* top_middle = &turned->rgb[(2 * 40 + 20) * 3];
        EXPECT_GT(top_middle[0], 200);
        EXPECT_LT(top_middle[1], 60);
    }

    // Transparent areas come out black; the fallback drops alpha instead.
    write_image(dir / "clear.png", 10, 10, 4, [](uint32_t, uint32_t, int c) { return c == 3 ? 0.0 : 200.0; });
    auto const clear = create_fast_thumbnail(dir / "clear.png", 144);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->width, 10u);
    // Colour 200 times alpha 0 is 0.
    EXPECT_EQ(clear->rgb[0], 0);
    auto const fallback = create_fallback_thumbnail(dir / "clear.png", 144);
    ASSERT_TRUE(fallback);
    // The fallback enlarges the 10 × 10 source to the full size, unlike the fast path above.
    EXPECT_EQ(fallback->width, 144u);
    EXPECT_EQ(fallback->rgb[0], 200);

    // A small source is cropped, never enlarged, on the fast path.
    write_image(dir / "small.png", 100, 60, 3, pattern);
    // The box comes out at 144 * 100 / 60 = 240, more than the source's 100 pixels. The crop then
    // takes min(100, 60, 144) = 60.
    auto const small = create_fast_thumbnail(dir / "small.png", 144);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 60u);
    EXPECT_EQ(small->height, 60u);
}

// A document's second page, half the size of the first, is another picture: both paths show the
// first.
TEST_F(ThumbnailTest, AMultiPageTiffShowsItsFirstPage)
{
    // At size 64 the box is 64 * 400 / 200 = 128, so the 200 × 100 second page would be large
    // enough to shrink from. Its different colour shows if it was used.
    write_text(dir / "two-pages.tif", tiff_of({ { 400, 200, { 200, 40, 40 } }, { 200, 100, { 40, 60, 200 }, 2 } }));
    for (auto const& made : { create_fast_thumbnail(dir / "two-pages.tif", 64), create_fallback_thumbnail(dir / "two-pages.tif", 64) }) {
        ASSERT_TRUE(made) << made.error();
        ASSERT_EQ(made->width, 64u);
        // The centre pixel, row 32 and column 32. The second page would give about 40 for red and
        // 200 for blue, the reverse of what is expected.
        uint8_t const* middle = &made->rgb[(32 * 64 + 32) * 3];
        EXPECT_NEAR(middle[0], 200, 8);
        EXPECT_NEAR(middle[2], 40, 8);
    }
}

// HEIF is read by libheif on both paths, as the supported-image test lists it.
TEST_F(ThumbnailTest, HeifPhotosGetThumbnails)
{
    // The upper 40 of 80 rows are red, the lower 40 light grey. Scaled to a height of 40, the edge
    // falls at row 20, so rows 5 and 35 sampled below lie well away from it.
    write_image(dir / "photo.heic", 120, 80, 3, [](uint32_t, uint32_t y, int c) { return y < 40 ? (c == 0 ? 230.0 : 20.0) : 230.0; });
    for (auto const& made : { create_fast_thumbnail(dir / "photo.heic", 40), create_fallback_thumbnail(dir / "photo.heic", 40) }) {
        ASSERT_TRUE(made) << made.error();
        ASSERT_EQ(made->width, 40u);
        uint8_t const* top_middle = &made->rgb[(5 * 40 + 20) * 3];
        uint8_t const* bottom_middle = &made->rgb[(35 * 40 + 20) * 3];
        EXPECT_GT(top_middle[0], 180);
        EXPECT_LT(top_middle[1], 70);
        EXPECT_GT(bottom_middle[1], 180);
    }
    // The command has to accept the file too, not just the two functions called directly above.
    EXPECT_TRUE(run_command("get_thumbnail_path", { { "path", (dir / "photo.heic").string() }, { "size", 144 } }));
}

TEST_F(ThumbnailTest, DataUrlsAndErrors)
{
    write_image(dir / "a.gif", 30, 20, 3, pattern);
    // A header that claims about 4295 million pixels, to be refused for its declared size.
    write_text(dir / "screen.gif", gif_claiming(65535, 65535));
    auto const url = run_command("get_thumbnail_data_url", { { "path", (dir / "a.gif").string() }, { "size", 16 } });
    ASSERT_TRUE(url) << url.error();
    std::string const prefix = "data:image/jpeg;base64,";
    ASSERT_EQ(url->get<std::string>().substr(0, prefix.size()), prefix);
    EXPECT_EQ(base64_decode(url->get<std::string>().substr(prefix.size())).value().substr(0, 3), "\xff\xd8\xff");
    // The data URL command leaves no cache folder behind. This must be checked before the loop,
    // whose get_thumbnail_path calls may create it.
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "thumbs"));

    for (auto const* command : { "get_thumbnail_path", "get_thumbnail_data_url" }) {
        SCOPED_TRACE(command);
        EXPECT_EQ(run_command(command, { { "path", (dir / "none.png").string() }, { "size", 144 } }).error(), "File not found");
        EXPECT_EQ(run_command(command, { { "path", (dir / "screen.gif").string() }, { "size", 144 } }).error(),
            "65535 × 65535 is larger than the 256-megapixel limit");
        // A folder is refused as well; only the failure is checked, not its text.
        EXPECT_FALSE(run_command(command, { { "path", dir.path().string() }, { "size", 144 } }));
        // 1025 is the first size above MAX_THUMBNAIL_SIZE; the last line of the loop shows that
        // 1024 itself is accepted.
        EXPECT_EQ(run_command(command, { { "path", (dir / "a.gif").string() }, { "size", 1025 } }).error(),
            std::string("invalid args `size` for command `") + command + "`: invalid value: integer `1025`, expected a thumbnail size from 1 to 1024");
        EXPECT_TRUE(run_command(command, { { "path", (dir / "a.gif").string() }, { "size", 1024 } }));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "thumbs" / "none"));
}

TEST_F(ThumbnailTest, NeverThumbnailsWhatIsNotASupportedImage)
{
    std::string const svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";
    // SVG text under a .png name: the extension alone must not get a file through.
    write_text(dir / "evil.png", svg);
    // Nor a part of a picture whose pixel data is cut off after a header that reads.
    for (auto const* name : { "cut.jpg", "cut.png" }) {
        write_image(dir / name, 400, 300, 3, pattern);
        auto const whole = read_text(dir / name);
        // Half of the file keeps the header with its 400 × 300 size but loses the rest of the
        // pixel data, so the failure has to come from decoding.
        write_text(dir / name, whole.substr(0, whole.size() / 2));
        EXPECT_FALSE(run_command("get_thumbnail_data_url", { { "path", (dir / name).string() }, { "size", 16 } })) << name;
    }
    write_image(dir / "real.png", 8, 8, 3, pattern);
    // The reverse case: real PNG bytes under a name that is not an image's are refused too.
    std::filesystem::copy_file(dir / "real.png", dir / "notes.txt");
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    for (auto const* command : { "get_thumbnail_path", "get_thumbnail_data_url" }) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(run_command(command, { { "path", (dir / "evil.png").string() }, { "size", 16 } }));
        for (auto const* name : { "notes.txt", "pipe.png" })
            EXPECT_EQ(run_command(command, { { "path", (dir / name).string() }, { "size", 16 } }).error(), "Unsupported image file");
    }
    // These calls go around the commands, so the functions must refuse such files by themselves.
    EXPECT_FALSE(create_fast_thumbnail(dir / "evil.png", 16));
    EXPECT_FALSE(create_fast_thumbnail(dir / "pipe.png", 16));
    EXPECT_FALSE(create_fallback_thumbnail(dir / "pipe.png", 16));
}

} // namespace
} // namespace lumvexa
