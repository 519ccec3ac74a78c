/*
 * Runs the save_image_transform command on pictures written into a temporary folder, then checks
 * the file it leaves: pixels, colours, metadata, permissions and the files beside it. Most
 * pictures come from a function of position and channel, so the place of a sample after a turn can
 * be computed. Going through the command covers the reading of arguments too. Where the helpers do
 * not reach, libvips is called directly to build or inspect a file.
 */
#include "commands/image/save_image_transform.h"

#include "core/files.h"
#include "file_access/file_signature.h"
#include "test_support/run_command.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace lumvexa {
namespace {

using namespace lumvexa::testing;

// Leaves out the two optional arguments, so a link counts as unconfirmed and no signature is
// compared. Tests that need them add them to the returned object.
Json transform(std::filesystem::path const& path, int degrees, bool horizontal = false, bool vertical = false)
{
    return { { "path", path.string() }, { "rotationDeg", degrees }, { "flippedHorizontal", horizontal }, { "flippedVertical", vertical } };
}

// A 3 × 2 image whose pixels are all different: value = 10 × (y × 3 + x) + 10.
double numbered(uint32_t x, uint32_t y, int) { return 10.0 * (y * 3 + x) + 10; }

TEST(SaveImageTransform, TurnsAndMirrorsThePixels)
{
    TempDir const dir;
    struct Case {
        int degrees;
        bool horizontal, vertical;
        int width;
        std::vector<int> values; // row-major after the transform
    };
    // The source rows are 10 20 30 and 40 50 60. A clockwise quarter turn makes the left column,
    // read upwards, the top row: 40 10. Both 450 and -270 come down to 90 degrees. With 90 and a
    // horizontal flip the mirroring comes second, giving 10 40; mirroring first would give 60 30.
    Case const cases[] = {
        { 90, false, false, 2, { 40, 10, 50, 20, 60, 30 } },
        { -270, false, false, 2, { 40, 10, 50, 20, 60, 30 } },
        { 450, false, false, 2, { 40, 10, 50, 20, 60, 30 } },
        { 180, false, false, 3, { 60, 50, 40, 30, 20, 10 } },
        { 0, true, true, 3, { 60, 50, 40, 30, 20, 10 } },
        { -90, false, false, 2, { 30, 60, 20, 50, 10, 40 } },
        { 90, true, false, 2, { 10, 40, 20, 50, 30, 60 } },
        { 0, true, false, 3, { 30, 20, 10, 60, 50, 40 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.degrees << " " << c.horizontal << c.vertical);
        // Written anew for each case, because the command saves over its source and the turns
        // would otherwise add up.
        write_image(dir / "grey.png", 3, 2, 1, numbered);
        auto const saved = run_command("save_image_transform", transform(dir / "grey.png", c.degrees, c.horizontal, c.vertical));
        ASSERT_TRUE(saved) << saved.error();
        auto const pixels = load_pixels(dir / "grey.png");
        ASSERT_EQ(pixels.width, c.width);
        ASSERT_EQ(pixels.bands, 1);
        EXPECT_EQ(std::vector<int>(pixels.samples.begin(), pixels.samples.end()), c.values);
    }
}

TEST(SaveImageTransform, LosslessFormatsKeepEveryPixel)
{
    TempDir const dir;
    // Source files written losslessly (the BMP and the ICO hold PNG content, which is decoded as
    // such and written in the format of the name); after a half turn every sample must be the one
    // it moved from.
    write_image(dir / "source.png", 5, 4, 3, pattern);
    // The bracketed part is a libvips save option for writing the source and is cut off to get the
    // file's path. The command is given no such option, yet the WebP it saves has to be exact as
    // well.
    for (std::string const name : { "a.webp[lossless]", "a.png", "a.tif", "a.bmp", "a.ico" }) {
        SCOPED_TRACE(name);
        auto const path = dir / name.substr(0, name.find('['));
        if (path.extension() == ".bmp" || path.extension() == ".ico")
            std::filesystem::copy_file(dir / "source.png", path);
        else
            write_image(dir / name, 5, 4, 3, pattern);
        ASSERT_TRUE(run_command("save_image_transform", transform(path, 180)));
        auto const pixels = load_pixels(path);
        ASSERT_GE(pixels.bands, 3); // an ICO comes back with alpha
        // A half turn keeps the size of 5 × 4 and moves the sample at (x, y) to (4 - x, 3 - y), so
        // (0, 0) ends up at (4, 3). Only the colour channels are compared.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(pixels.at(4 - x, 3 - y, c), pattern(x, y, c)) << x << "," << y << "," << c;
    }
}

TEST(SaveImageTransform, IdentityAndRefusals)
{
    TempDir const dir;
    write_image(dir / "a.png", 3, 2, 3, pattern);
    // Taken before the modification time is changed below, so it is out of date although the bytes
    // stay the same.
    auto const shown = compute_file_signature(dir / "a.png");
    // Changed on disk after it was shown.
    set_mtime(dir / "a.png", 1000);
    auto const before = read_text(dir / "a.png");
    // Read after the time was set far into the past, so even a rewrite with identical bytes would
    // show as a newer time.
    auto const before_time = std::filesystem::last_write_time(dir / "a.png");
    // Whole turns without a flip are the identity: the command succeeds without writing the file.
    for (int const degrees : { 0, 360, -360 }) {
        EXPECT_TRUE(run_command("save_image_transform", transform(dir / "a.png", degrees)));
    }
    EXPECT_EQ(read_text(dir / "a.png"), before);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "a.png"), before_time);

    write_text(dir / "photo.heic", "heic data");
    write_text(dir / "empty.png", "");
    auto animation = make_vips_image(4, 8, 3, pattern);
    // A strip 8 high with a page height of 4 is saved as two frames of 4 × 4.
    vips_image_set_int(animation.get(), "page-height", 4);
    save_vips_image(animation.get(), dir / "anim.gif");
    struct Case {
        Json arguments;
        std::string error;
    };
    auto changed = transform(dir / "a.png", 90);
    changed["expectedSignature"] = shown;
    // Each case has to get past the checks before its own. The HEIC name is accepted as an image
    // although the content is plain text, and fails only because there is no format to save it in.
    // The last case names a file that does not exist, but 1.5 is refused while the arguments are
    // read, before any file is looked at.
    Case const cases[] = {
        { transform(dir / "a.png", 45), "Rotation must be a multiple of 90 degrees" },
        { changed, "The file changed on disk since it was shown; it was not saved" },
        { transform(dir / "missing.png", 90), "File not found" },
        { transform(dir / "empty.png", 90), "Path is not a supported image file" },
        { transform(dir / "photo.heic", 90), "Unsupported image format" },
        { transform(dir / "anim.gif", 90), "Images with several frames or pages cannot be rotated or flipped" },
        { { { "path", "x.png" }, { "rotationDeg", 1.5 }, { "flippedHorizontal", false }, { "flippedVertical", false } },
            "invalid args `rotationDeg` for command `save_image_transform`: invalid type: floating point `1.5`, expected i32" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(run_command("save_image_transform", c.arguments).error(), c.error);
    }
    // The refusals, the outdated signature included, left the files as they were.
    EXPECT_EQ(read_text(dir / "a.png"), before);
    EXPECT_EQ(read_text(dir / "photo.heic"), "heic data");
    EXPECT_EQ(load_pixels(dir / "anim.gif").height, 4);
}

TEST(SaveImageTransform, RemovesWhatKilledSavesLeftBesidePictures)
{
    TempDir const dir;
    write_image(dir / "photo.png", 3, 2, 3, pattern);
    int64_t const now = ::time(nullptr);
    struct Case {
        char const* name;
        int64_t age_seconds;
        bool removed;
    };
    // A temporary name is a dot, the picture's name, a dot, eight characters and .tmp; the fifth
    // case has only seven. The first is one second past the age limit, and time spent in the test
    // can only make it older.
    Case const cases[] = {
        { ".photo.png.k3x9a0qz.tmp", ABANDONED_TEMPORARY_FILE_AGE_SECONDS + 1, true },
        { ".other.JPG.abcdefgh.tmp", 3600, true },  // another picture's
        { ".photo.png.recent00.tmp", 30, false },   // a save still running
        { ".notes.txt.abcdefgh.tmp", 3600, false }, // no picture's
        { ".photo.png.k3x9a0q.tmp", 3600, false },  // not the writer's shape
        { ".photo.png.k3x9a0qz.tmp.part", 3600, false },
    };
    for (auto const& c : cases) {
        write_text(dir / c.name, "x");
        set_mtime(dir / c.name, now - c.age_seconds);
    }
    // An old link of the right name is no file of a save.
    std::filesystem::create_symlink(dir / "photo.png", dir / ".linked.png.abcdefgh.tmp");
    // AT_SYMLINK_NOFOLLOW ages the link itself. Without it the time of photo.png would change and
    // the link would stay young, so it would be kept for its age and not for being a link.
    timespec const old_times[2] = { { now - 3600, 0 }, { now - 3600, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / ".linked.png.abcdefgh.tmp").c_str(), old_times, AT_SYMLINK_NOFOLLOW), 0);

    // The turn has to be a real one, since the identity returns before the cleanup is reached.
    auto const saved = run_command("save_image_transform", transform(dir / "photo.png", 90));
    ASSERT_TRUE(saved) << saved.error();
    for (auto const& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / ".linked.png.abcdefgh.tmp"));
}

TEST(SaveImageTransform, LinksNeedConfirmationAndStayLinks)
{
    TempDir const dir;
    std::filesystem::create_directory(dir / "data");
    write_image(dir / "data" / "real.png", 3, 2, 4, pattern);
    ::chmod((dir / "data" / "real.png").c_str(), 0644);
    // The link says .jpg and its target .png, so the saved format shows which of the two names was
    // followed.
    std::filesystem::create_symlink(dir / "data" / "real.png", dir / "photo.jpg");

    // Without the confirmation the command refuses, and the target must still be 3 × 2 for the
    // width check after the second call.
    EXPECT_EQ(run_command("save_image_transform", transform(dir / "photo.jpg", 90)).error(), "Saving a symlink image requires confirmation");
    auto arguments = transform(dir / "photo.jpg", 90);
    arguments["confirmSymlinkTarget"] = true;
    auto const saved = run_command("save_image_transform", arguments);
    ASSERT_TRUE(saved) << saved.error();

    EXPECT_TRUE(std::filesystem::is_symlink(dir / "photo.jpg"));
    // The target's own extension decides the format: still a PNG, alpha kept, permissions kept.
    EXPECT_EQ(read_text(dir / "data" / "real.png").substr(1, 3), "PNG");
    auto const pixels = load_pixels(dir / "data" / "real.png");
    EXPECT_EQ(pixels.width, 2);
    EXPECT_EQ(pixels.bands, 4);
    struct stat facts;
    ASSERT_EQ(::stat((dir / "data" / "real.png").c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0644u);
    // Only real.png is in the folder: the save left no temporary file beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data"), {}), 1);

    // The existence check follows links, so a link to nothing is reported as a missing file before
    // the question of confirmation comes up.
    std::filesystem::create_symlink(dir / "gone.png", dir / "broken.png");
    EXPECT_EQ(run_command("save_image_transform", transform(dir / "broken.png", 90)).error(), "File not found");
}

// The p3 profile libvips carries, as the bytes a phone's photograph holds.
std::string display_p3_profile()
{
    VipsBlob* blob = nullptr;
    if (vips_profile_load("p3", &blob, nullptr) != 0)
        throw std::runtime_error(image_core::take_vips_error());
    size_t size = 0;
    auto const* data = static_cast<char const*>(vips_blob_get(blob, &size));
    // The bytes are copied out before the blob is released below, as the pointer is good only
    // while the blob is held.
    std::string profile(data, size);
    vips_area_unref(VIPS_AREA(blob));
    return profile;
}

// Gives an empty string when the field is missing or cannot be read as text, so a comparison fails
// plainly instead of reading a null pointer. The text belongs to the image and is copied on
// return.
std::string text_of(VipsImage* image, char const* name)
{
    char const* text = nullptr;
    return vips_image_get_typeof(image, name) && vips_image_get_string(image, name, &text) == 0 ? text : "";
}

TEST(SaveImageTransform, AppliesTheExifOrientationFirstAndKeepsTheRestOfTheMetadata)
{
    TempDir const dir;
    // Stored 60 × 40 with the red band on the left, shown turned clockwise (red on top), as a phone
    // writes it: a colour profile, EXIF with a thumbnail of the stored pixels, XMP saying the turn.
    auto const image = make_vips_image(60, 40, 3, [](uint32_t x, uint32_t, int c) { return x < 20 ? (c == 0 ? 255.0 : 0.0) : 255.0; });
    // Orientation 6 asks the viewer for a clockwise quarter turn, so the stored 60 × 40 is seen as
    // 40 × 60.
    vips_image_set_int(image.get(), VIPS_META_ORIENTATION, 6);
    auto const profile = display_p3_profile();
    vips_image_set_blob_copy(image.get(), VIPS_META_ICC_NAME, profile.data(), profile.size());
    vips_image_set_string(image.get(), "exif-ifd0-Make", "Lumvexa Camera");
    vips_image_set_string(image.get(), "exif-ifd2-DateTimeOriginal", "2020:01:24 23:11:53");
    auto const thumbnail = saved_bytes(make_vips_image(6, 4, 3, pattern).get(), vips_jpegsave_buffer);
    vips_image_set_blob_copy(image.get(), "jpeg-thumbnail-data", thumbnail.data(), thumbnail.size());
    // The orientation appears both as an attribute and as an element, and the save has to set both
    // to 1 while the title stays.
    std::string const xmp = "<rdf:Description tiff:Orientation='6'/><rdf:Description><tiff:Orientation>6</tiff:Orientation>"
                            "<dc:title>harbour</dc:title></rdf:Description>";
    vips_image_set_blob_copy(image.get(), VIPS_META_XMP_NAME, xmp.data(), xmp.size());
    // Unequal resolutions make the exchange of the axes visible: 2 and 4 must come back as 4 and
    // 2.
    image->Xres = 2;
    image->Yres = 4;
    save_vips_image(image.get(), dir / "camera.jpg", "[Q=95]");
    write_image(dir / "grey.jpg", 8, 4, 1, pattern);

    // Mirrored left-right as the viewer showed it: still red on top, 40 wide.
    auto arguments = transform(dir / "camera.jpg", 0, true);
    // The signature of the file as it is now, so the save is let through.
    arguments["expectedSignature"] = compute_file_signature(dir / "camera.jpg");
    auto const saved_file = run_command("save_image_transform", arguments);
    ASSERT_TRUE(saved_file) << saved_file.error();
    auto const pixels = load_pixels(dir / "camera.jpg");
    EXPECT_EQ(pixels.width, 40);
    EXPECT_EQ(pixels.height, 60);
    // The red band fills the top 20 of 60 rows, so (20, 2) lies well inside it; the wide limits
    // leave room for JPEG loss. Had the flip been applied to the stored pixels before the
    // orientation, red would be at the bottom.
    EXPECT_GT(pixels.at(20, 2, 0), 200);
    EXPECT_LT(pixels.at(20, 2, 1), 60);
    image_core::VipsImagePtr const saved(vips_image_new_from_file((dir / "camera.jpg").c_str(), nullptr));
    // The pixels are upright now, and a 6 left in place would make viewers turn them again.
    EXPECT_EQ(vips_image_get_orientation(saved.get()), 1);
    EXPECT_TRUE(image_core::blob_field(saved.get(), VIPS_META_ICC_NAME) == profile);
    // libvips appends the type and length to the text of an EXIF field, so only its start can be
    // compared.
    EXPECT_TRUE(text_of(saved.get(), "exif-ifd0-Make").starts_with("Lumvexa Camera"));
    EXPECT_TRUE(text_of(saved.get(), "exif-ifd2-DateTimeOriginal").starts_with("2020:01:24 23:11:53"));
    // The old thumbnail showed the stored pixels before the turn and must not survive.
    EXPECT_FALSE(vips_image_get_typeof(saved.get(), "jpeg-thumbnail-data"));
    EXPECT_EQ(image_core::blob_field(saved.get(), VIPS_META_XMP_NAME),
        "<rdf:Description tiff:Orientation='1'/><rdf:Description><tiff:Orientation>1</tiff:Orientation><dc:title>harbour</dc:title></rdf:Description>");
    EXPECT_NEAR(saved->Xres, 4, 0.01);
    EXPECT_NEAR(saved->Yres, 2, 0.01);

    // A grey JPEG is written back as RGB.
    ASSERT_TRUE(run_command("save_image_transform", transform(dir / "grey.jpg", 90)));
    EXPECT_EQ(load_pixels(dir / "grey.jpg").bands, 3);
}

TEST(SaveImageTransform, TheColourProfileGoesWithThePixelsOrTheyAreConvertedToSrgb)
{
    TempDir const dir;
    // One sRGB colour, stored as the numbers of a wider colour space with its profile, and as CMYK.
    std::array<double, 3> const colour { 200, 120, 60 };
    auto const srgb = make_vips_image(4, 3, 3, [&](uint32_t, uint32_t, int c) { return colour[size_t(c)]; });
    for (auto const& [name, space] : { std::pair { "p3.png", "p3" }, std::pair { "cmyk.jpg", "cmyk" } }) {
        VipsImage* converted = nullptr;
        ASSERT_EQ(vips_icc_transform(srgb.get(), &converted, space, "input_profile", "srgb", nullptr), 0) << image_core::take_vips_error();
        image_core::VipsImagePtr const owned(converted);
        save_vips_image(converted, dir / name, std::string_view(name).ends_with(".jpg") ? "[Q=100]" : "");
    }
    // The expected numbers are read back from the stored file. One pixel is enough, because the
    // whole picture has a single colour.
    auto const stored = load_pixels(dir / "p3.png");
    std::array<double, 3> const p3 { double(stored.at(0, 0, 0)), double(stored.at(0, 0, 1)), double(stored.at(0, 0, 2)) };
    // The gap in blue must exceed the tolerances of the P3 cases, at most 3; otherwise a picture
    // converted by mistake could pass as one that kept its numbers, or the reverse.
    ASSERT_GT(std::abs(p3[2] - colour[2]), 6); // the numbers differ
    auto const profile = display_p3_profile();

    struct Case {
        char const* source;
        char const* name;
        bool keeps_profile;
        std::array<double, 3> expected;
        int tolerance;
    };
    // Where the profile is kept, the P3 numbers must be too, exactly in the first three cases and
    // within 3 after JPEG loss. Where it is dropped, the sRGB colour is expected, with more room
    // for CMYK, which is converted there and back.
    Case const cases[] = {
        { "p3.png", "a.png", true, p3, 0 },
        { "p3.png", "a.webp", true, p3, 0 },
        { "p3.png", "a.tif", true, p3, 0 },
        { "p3.png", "a.jpg", true, p3, 3 },
        // Formats without a profile: the numbers of the colour in sRGB.
        { "p3.png", "a.bmp", false, colour, 2 },
        { "p3.png", "a.gif", false, colour, 2 },
        { "p3.png", "a.ico", false, colour, 2 },
        // CMYK is decoded to sRGB: its profile describes those pixels no more.
        { "cmyk.jpg", "b.jpg", false, colour, 8 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy keeps the bytes of the source, so a.bmp holds a PNG until the command writes it
        // in the format of its name.
        std::filesystem::copy_file(dir / c.source, dir / c.name, std::filesystem::copy_options::overwrite_existing);
        // A half turn moves no colour in a picture of one colour, but unlike the identity it does
        // make the command write the file.
        auto const saved = run_command("save_image_transform", transform(dir / c.name, 180));
        ASSERT_TRUE(saved) << saved.error();
        image_core::VipsImagePtr const header(vips_image_new_from_file((dir / c.name).c_str(), nullptr));
        ASSERT_TRUE(header) << image_core::take_vips_error();
        // An empty string stands for no profile. Numbers and profile are checked together, since
        // either one alone would show the wrong colour.
        EXPECT_TRUE(image_core::blob_field(header.get(), VIPS_META_ICC_NAME) == (c.keeps_profile ? profile : ""));
        auto const pixels = load_pixels(dir / c.name);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixels.at(1, 1, channel), c.expected[size_t(channel)], c.tolerance) << channel;
    }
}

} // namespace
} // namespace lumvexa
