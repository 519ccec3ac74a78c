/*
 * Checks that pictures stored under each EXIF orientation decode to the same upright pixels, and
 * that pictures without a usable tag are left alone. The pixel function `where` both writes the
 * pictures and gives the expected values, so a wrong rotation or mirror shows up as a wrong
 * coordinate.
 */
#include "image_core/orientation.h"

#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa::image_core {
namespace {

using namespace lumvexa::testing;

// Every pixel of a small picture tells where it is.
double where(uint32_t x, uint32_t y, int c)
{
    // Red tells the column and green the row. In a 6 × 4 picture they reach 100 and 60, so they
    // fit 8-bit samples without clamping.
    return c == 0 ? x * 20.0 : c == 1 ? y * 20.0
                                      : 100.0;
}

TEST(Orientation, EveryTagDecodesToThePictureAsShown)
{
    TempDir const dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // The pixels are compared exactly below, hence the lossless option for WebP.
        for (auto const& [suffix, options] : { std::pair { ".tif", "" }, std::pair { ".webp", "[lossless]" } }) {
            auto const path = dir / ("o" + std::to_string(orientation) + suffix);
            SCOPED_TRACE(path.filename().string());
            write_oriented_image(path, 6, 4, 3, where, orientation, options);
            auto source = ImageSource::open(path, *format_from_extension(path));
            ASSERT_TRUE(source) << source.error();
            EXPECT_EQ(source->orientation(), orientation);
            EXPECT_EQ(source->upright_width(), 6u);
            EXPECT_EQ(source->upright_height(), 4u);
            // Orientations 5 to 8 store the picture on its side, 4 wide, while the upright size
            // stays 6 × 4.
            EXPECT_EQ(source->width(), orientation >= 5 ? 4u : 6u);
            auto const image = source->decode_upright();
            ASSERT_TRUE(image) << image.error();
            // Asserted before the loops, which would otherwise read outside a smaller image.
            ASSERT_EQ(image->width, 6u);
            ASSERT_EQ(image->height, 4u);
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 6; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(image->row(y)[x * 3 + c], where(x, y, c)) << x << "," << y;
        }
    }
}

TEST(Orientation, UntaggedPicturesAndUnknownTagsStayAsStored)
{
    TempDir const dir;
    write_image(dir / "plain.png", 6, 4, 3, where);
    auto source = ImageSource::open(dir / "plain.png", ImageFormat::Png);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->orientation(), 1);
    auto const stored = source->decode();
    auto const upright = ImageSource::open(dir / "plain.png", ImageFormat::Png)->decode_upright();
    ASSERT_TRUE(stored && upright);
    // The views carry explicit lengths because the pixels hold zero bytes, the first red sample
    // among them; a C string comparison would stop there.
    EXPECT_EQ(std::string_view(reinterpret_cast<char const*>(upright->pixels.get()), upright->row_bytes() * upright->height),
        std::string_view(reinterpret_cast<char const*>(stored->pixels.get()), stored->row_bytes() * stored->height));
    // 1 is upright already; 0, 9 and -3 lie outside the tag's range and must be treated alike.
    for (int orientation : { 0, 1, 9, -3 }) {
        auto const turn = upright_turn(orientation);
        EXPECT_EQ(turn.degrees, 0);
        EXPECT_FALSE(turn.flip_horizontal || turn.flip_vertical || swaps_sides(orientation));
    }
}

} // namespace
} // namespace lumvexa::image_core
