/*
 * Runs get_metadata and load_local_multi_image on small files in a temporary folder and compares
 * the JSON they answer. The two are checked side by side because they treat a refused picture
 * differently: get_metadata still succeeds, with a record of 0 × 0 and a reason in "failure",
 * while load_local_multi_image fails with that reason's text. The cases go from readable pictures
 * to headers that claim too much or hold nonsense. The last test depends on its order of calls,
 * since a decode changes what later calls answer.
 */
#include "commands/metadata/image_info.h"

#include "image_core/decoded_image.h"
#include "test_support/run_command.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using namespace lumvexa::testing;

TEST(GetMetadata, ReportsFormatSizeAndLayout)
{
    TempDir const dir;
    write_image(dir / "a.png", 7, 5, 4, pattern);
    // PNG bytes under a .jpg name must still be reported as PNG, so the format has to come from
    // the content when the content is recognised.
    std::filesystem::copy_file(dir / "a.png", dir / "png-named.jpg");
    std::filesystem::create_symlink(dir / "a.png", dir / "link.png");
    for (auto const* name : { "a.png", "png-named.jpg", "link.png" }) {
        SCOPED_TRACE(name);
        auto const metadata = run_command("get_metadata", { { "path", (dir / name).string() } });
        ASSERT_TRUE(metadata) << metadata.error();
        EXPECT_EQ((*metadata)["format"], "PNG");
        EXPECT_EQ((*metadata)["width"], 7);
        EXPECT_EQ((*metadata)["height"], 5);
        // The picture was written with 4 channels, hence the alpha in the text; the 3-channel HEIF
        // picture below gives plain "sRGB".
        EXPECT_EQ((*metadata)["color_space"], "sRGB + Alpha");
        EXPECT_EQ((*metadata)["filename"], name);
        EXPECT_EQ((*metadata)["is_symlink"], std::string(name) == "link.png");
        // An exact count of the record's fields: a field added to or dropped from it fails here
        // and needs this number changed.
        EXPECT_EQ((*metadata).size(), 14u);
        EXPECT_TRUE((*metadata)["failure"].is_null());
    }
    auto const multi = run_command("load_local_multi_image", { { "path", (dir / "a.png").string() } });
    ASSERT_TRUE(multi);
    EXPECT_EQ((*multi)["width"], 7);
}

// HEIF photographs are read through libheif like every other format: the board and the popups get
// their size.
TEST(GetMetadata, ReadsHeifPhotographs)
{
    TempDir const dir;
    write_image(dir / "photo.heic", 64, 48, 3, pattern);
    auto const metadata = run_command("get_metadata", { { "path", (dir / "photo.heic").string() } });
    ASSERT_TRUE(metadata) << metadata.error();
    EXPECT_EQ((*metadata)["format"], "HEIF");
    EXPECT_EQ((*metadata)["width"], 64);
    EXPECT_EQ((*metadata)["height"], 48);
    EXPECT_EQ((*metadata)["color_space"], "sRGB");
    auto const multi = run_command("load_local_multi_image", { { "path", (dir / "photo.heic").string() } });
    ASSERT_TRUE(multi) << multi.error();
    EXPECT_EQ((*multi)["width"], 64);
}

// A photograph stored on its side reports the size it shows at, so that pins and popups take its shape.
TEST(GetMetadata, ReportsTheSizeAsShown)
{
    TempDir const dir;
    // Orientation 3 is a half turn and keeps the sides; 6 and 8 are quarter turns, where a reader
    // that ignored the tag would report 40 × 60 instead of 60 × 40.
    for (int orientation : { 3, 6, 8 }) {
        auto const path = dir / ("turned" + std::to_string(orientation) + ".jpg");
        write_oriented_image(path, 60, 40, 3, pattern, orientation);
        auto const metadata = run_command("get_metadata", { { "path", path.string() } });
        ASSERT_TRUE(metadata) << metadata.error();
        EXPECT_EQ((*metadata)["width"], 60) << orientation;
        EXPECT_EQ((*metadata)["height"], 40) << orientation;
    }
}

// Files refused as their header is read (ImageMagick reads a bitmap whole then): the empty record
// of 0 × 0, never a crash or a large allocation.
TEST(GetMetadata, HostileFilesGiveEmptyMetadataAndTheReason)
{
    TempDir const dir;
    write_image(dir / "full.jpg", 64, 64, 3, pattern);
    auto const jpeg = read_text(dir / "full.jpg");
    // A damaged picture has no size to tell, so both numbers are 0; the limit is in the reason for
    // either kind. Whole objects are compared, so an extra key would fail too.
    Json const damaged = { { "kind", "damaged" }, { "width", 0 }, { "height", 0 }, { "limit_megapixels", 256 } };
    // The size in this reason is the one the header claims: 20000 × 20000 is 400 megapixels and
    // 65535 × 65535 about 4295, both over 256.
    auto const too_large = [](int width, int height) {
        return Json { { "kind", "too_large" }, { "width", width }, { "height", height }, { "limit_megapixels", 256 } };
    };
    struct Case {
        char const* name;
        std::string content;
        char const* format;
        Json failure;
        char const* text;
    };
    // The format is what get_metadata must still name although the picture is refused: "hello" in
    // note.png counts as PNG, so where the content tells nothing the name decides. corrupt.jpg
    // keeps the first 200 bytes of a real JPEG and fills the rest with one repeated byte, at
    // unchanged length.
    Case const cases[] = {
        { "note.png", "hello", "PNG", damaged, "Cannot be decoded" },
        { "photo.heic", std::string("\0\0\0\x18"
                                    "ftypheic\0\0\0\0mif1heic",
                            24),
            "HEIF", damaged, "Cannot be decoded" },
        { "corrupt.jpg", jpeg.substr(0, 200) + std::string(jpeg.size() - 200, '\x55'), "JPEG", damaged, "Cannot be decoded" },
        { "bomb.png", png_claiming(60000, 60000), "PNG", too_large(60000, 60000), "60000 × 60000 is larger than the 256-megapixel limit" },
        { "huge.gif", std::string("GIF89a\xff\xff\xff\xff\x00\x00\x00,\0\0\0\0\xff\xff\xff\xff\0\x02\x02\x44\x01\0;", 30), "GIF",
            too_large(65535, 65535), "65535 × 65535 is larger than the 256-megapixel limit" },
        { "wrong.webp", "RIFF\x10\0\0\0WEBPVP8 \x04\0\0\0junk", "WEBP", damaged, "Cannot be decoded" },
        { "bad.bmp", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xff\xff\xff\x7f\xff\xff\xff\x7f\x01\0\x18\0", "BMP", damaged, "Cannot be decoded" },
        // ImageMagick and libheif refuse these headers before the pixel limit is asked: the limit's
        // text all the same.
        { "bomb.bmp", bmp_with(20000, 20000, "\x40\x40\x40"), "BMP", too_large(20000, 20000),
            "20000 × 20000 is larger than the 256-megapixel limit" },
        { "bomb.heic", heic_claiming(20000, 20000), "HEIF", too_large(20000, 20000), "20000 × 20000 is larger than the 256-megapixel limit" },
        // libnsgif takes a screen this large for a broken one: it sizes the picture by its frame, or
        // refuses a file without one; web views size it by the screen.
        { "screen.gif", gif_claiming(65535, 65535), "GIF", too_large(65535, 65535), "65535 × 65535 is larger than the 256-megapixel limit" },
        { "frameless.gif", gif_claiming(65535, 65535, false), "GIF", too_large(65535, 65535),
            "65535 × 65535 is larger than the 256-megapixel limit" },
        { "truncated.bmp", bmp_with(300, 300, "\x40\x40\x40"), "BMP", damaged, "Cannot be decoded" },
        { "bad.ico", std::string("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0\xff\xff\0\0\x16\0\0\0", 22), "ICO", damaged, "Cannot be decoded" },
        { "bad.tif", std::string("II*\0\x08\0\0\0\x01\0\0\x01\x04\0\x01\0\0\0\xff\xff\xff\x7f", 22), "TIFF", damaged, "Cannot be decoded" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir / c.name, c.content);
        auto const metadata = run_command("get_metadata", { { "path", (dir / c.name).string() } });
        ASSERT_TRUE(metadata) << metadata.error();
        EXPECT_EQ((*metadata)["format"], c.format);
        // The record itself stays at 0 × 0 even when the claimed size is known: bomb.png gives
        // width 0 here and 60000 only inside "failure".
        EXPECT_EQ((*metadata)["width"], 0);
        EXPECT_EQ((*metadata)["height"], 0);
        EXPECT_EQ((*metadata)["color_space"], "");
        EXPECT_EQ((*metadata)["failure"], c.failure);
        EXPECT_EQ(run_command("load_local_multi_image", { { "path", (dir / c.name).string() } }).error(), c.text);
    }
    // An empty and a missing file are turned away before a header is read, so there is no record
    // and no "failure", only the command's own error.
    write_text(dir / "zero.png", "");
    EXPECT_EQ(run_command("get_metadata", { { "path", (dir / "zero.png").string() } }).error(), "Unsupported image file");
    EXPECT_EQ(run_command("get_metadata", { { "path", (dir / "none.png").string() } }).error(), "Unsupported image file");
}

// Pixel data that does not decode under a header that reads, at any size: the metadata decodes no
// pixel and tells the damage once a decode of the file found it.
TEST(GetMetadata, TellsDamagedPixelsOnceADecodeOfTheFileFoundThem)
{
    TempDir const dir;
    write_image(dir / "full.jpg", 64, 64, 3, pattern);
    auto const jpeg = read_text(dir / "full.jpg");
    struct Case {
        char const* name;
        std::string content;
        image_core::ImageFormat format;
        uint32_t width;
        uint32_t height;
    };
    // Half of the JPEG leaves its header whole, and 10000 × 5000 is well under the limit, so
    // neither case can be refused from the header alone.
    Case const cases[] = {
        { "truncated.jpg", jpeg.substr(0, jpeg.size() / 2), image_core::ImageFormat::Jpeg, 64, 64 },
        // 50 megapixels whose data is missing.
        { "large.png", png_claiming(10000, 5000), image_core::ImageFormat::Png, 10000, 5000 },
    };
    Json const damaged = { { "kind", "damaged" }, { "width", 0 }, { "height", 0 }, { "limit_megapixels", 256 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const path = dir / c.name;
        write_text(path, c.content);
        // Has to run before the decode below: at this point nothing has looked at the pixels, so
        // the claimed size is reported without a reason.
        auto const unjudged = run_command("get_metadata", { { "path", path.string() } });
        ASSERT_TRUE(unjudged) << unjudged.error();
        EXPECT_EQ((*unjudged)["width"], c.width);
        EXPECT_EQ((*unjudged)["height"], c.height);
        EXPECT_TRUE((*unjudged)["failure"].is_null());

        auto source = image_core::ImageSource::open(path, c.format);
        ASSERT_TRUE(source) << source.error();
        // The failed decode is what changes the next answer: its finding reaches the commands
        // although they are given only the path and the file itself is not touched in between.
        EXPECT_FALSE(source->decode());
        auto const judged = run_command("get_metadata", { { "path", path.string() } });
        ASSERT_TRUE(judged) << judged.error();
        EXPECT_EQ((*judged)["width"], 0);
        EXPECT_EQ((*judged)["height"], 0);
        EXPECT_EQ((*judged)["color_space"], "");
        EXPECT_EQ((*judged)["failure"], damaged);
        EXPECT_EQ(run_command("load_local_multi_image", { { "path", path.string() } }).error(), "Cannot be decoded");
    }
}

} // namespace
} // namespace lumvexa
