/*
 * Checks the resampler on random images and on small cases worked out by hand. One table of sizes
 * and crops drives two comparisons: the fast path, whole and in bands, must match the reference
 * byte for byte, and the default path must stay within 1 of what a Pillow script makes of the same
 * input. Both skip themselves where the processor or the Python module is lacking. The last two
 * tests pin exact bytes for alpha handling.
 */
#include "image_core/resample.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace lumvexa::image_core {
namespace {

using lumvexa::testing::TempDir;

struct Pixels {
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> rgba;

    // The reader holds `this`, so the Pixels must outlive the source made from it and must not be
    // moved meanwhile.
    ResampleSource rows() const
    {
        return { width, height, [this](uint32_t y, uint8_t* out) { std::copy_n(&rgba[size_t(y) * width * 4], width * 4, out); } };
    }
};

// Random colours; about a quarter of the pixels fully transparent, some half transparent.
Pixels random_pixels(uint32_t width, uint32_t height, unsigned seed)
{
    // A fixed seed gives the same image on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    Pixels pixels { width, height, std::vector<uint8_t>(size_t(width) * height * 4) };
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c)
            pixels.rgba[i + c] = uint8_t(random());
        unsigned const roll = random() % 4;
        // Of four rolls, one gives alpha 0, one a random alpha and two opaque. Transparent pixels
        // keep their random colours.
        pixels.rgba[i + 3] = roll == 0 ? 0 : roll == 1 ? uint8_t(random())
                                                       : 255;
    }
    return pixels;
}

// One resize to try. The table includes sizes that keep one side, 50 × 80 to 50 × 33 and 80 × 50
// to 33 × 50, so that each pass is also left out once while the other runs.
struct Case {
    uint32_t width, height;
    CropBox box;
    uint32_t out_width, out_height;
};

// Odd ratios, fractional crops, upscaling, one direction only, and large reductions.
constexpr Case CASES[] = {
    { 37, 23, { 0, 0, 37, 23 }, 11, 7 },
    { 101, 67, { 3.5, 2.25, 97.75, 60.5 }, 40, 30 },
    { 13, 9, { 0, 0, 13, 9 }, 40, 31 },
    { 64, 48, { 8, 0, 56, 48 }, 17, 17 },
    { 50, 80, { 0, 0, 50, 80 }, 50, 33 },
    { 80, 50, { 0, 0, 80, 50 }, 33, 50 },
    { 403, 301, { 0, 0.5, 403, 300.5 }, 160, 119 },
    { 1000, 7, { 0, 0, 1000, 7 }, 9, 3 },
    { 5, 5, { 1.25, 1.25, 3.75, 3.75 }, 9, 9 },
};

TEST(Resample, FastPathGivesTheReferenceBytes)
{
    // Without AVX2 the fast path is the reference, and the comparison would prove nothing.
    if (!fast_resample_available())
        GTEST_SKIP() << "no vectorised path on this processor";
    for (auto const& c : CASES) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " -> " << c.out_width << "x" << c.out_height);
        auto const pixels = random_pixels(c.width, c.height, c.width * 31 + c.out_width);
        auto const reference = resample_premultiplied(pixels.rows(), c.box, c.out_width, c.out_height, ResamplePath::Reference);
        auto const fast = resample_premultiplied(pixels.rows(), c.box, c.out_width, c.out_height, ResamplePath::Fast);
        ASSERT_EQ(reference.size(), size_t(c.out_width) * c.out_height * 4);
        EXPECT_EQ(reference, fast);
        // Three bands also meet the case with 3 output rows, where each band of the vertical pass
        // gets a single row.
        EXPECT_EQ(reference, resample_premultiplied(pixels.rows(), c.box, c.out_width, c.out_height, ResamplePath::Fast, 3)) << "in bands";
    }
}

TEST(Resample, AgreesWithPillowWithinOnePerChannel)
{
    char const* const python = "/usr/bin/python3";
    if (std::system((std::string(python) + " -c 'import PIL' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "python3-pil is not installed";
    TempDir const dir;
    for (auto const& c : CASES) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " -> " << c.out_width << "x" << c.out_height);
        auto pixels = random_pixels(c.width, c.height, c.height * 17 + c.out_height);
        // Both sides get these same premultiplied bytes, so the comparison covers the resampling
        // alone.
        premultiply(pixels.rgba.data(), pixels.rgba.size() / 4);
        {
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the command reads it.
            std::ofstream(dir / "in.raw", std::ios::binary).write(reinterpret_cast<char const*>(pixels.rgba.data()), std::streamsize(pixels.rgba.size()));
        }
        std::ostringstream command;
        // 17 significant digits let any double read back unchanged, so the script gets exactly the
        // same crop box.
        command.precision(17);
        command << python << ' ' << LUMVEXA_SOURCE_DIR << "/tests/oracle/pillow_resample.py " << (dir / "in.raw") << ' ' << c.width << ' '
                << c.height << ' ' << c.box.left << ' ' << c.box.top << ' ' << c.box.right << ' ' << c.box.bottom << ' ' << c.out_width << ' '
                << c.out_height << ' ' << (dir / "out.raw");
        ASSERT_EQ(std::system(command.str().c_str()), 0);
        std::ifstream oracle_file(dir / "out.raw", std::ios::binary);
        std::vector<uint8_t> const oracle((std::istreambuf_iterator<char>(oracle_file)), std::istreambuf_iterator<char>());
        auto const ours = resample_premultiplied(pixels.rows(), c.box, c.out_width, c.out_height);
        ASSERT_EQ(ours.size(), oracle.size());
        // Keeps the largest difference over all bytes, so a failure reports one number for the
        // case.
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(oracle[i])));
        EXPECT_LE(worst, 1);
    }
}

TEST(Resample, TransparentPixelsLendNoColour)
{
    // Opaque red beside fully transparent green: the average stays pure red, half transparent.
    Pixels const pixels { 2, 1, { 255, 0, 0, 255, 0, 255, 0, 0 } };
    // Both pixels weigh a half. Red and alpha each average 127.5 and round to 128; dividing out
    // alpha gives (128 × 255 + 64) / 128, which is 255 in whole numbers.
    auto const out = resample_rgba(pixels.rows(), { 0, 0, 2, 1 }, 1, 1);
    EXPECT_EQ(out, (std::vector<uint8_t> { 255, 0, 0, 128 }));
}

TEST(Resample, PremultiplyRoundTrips)
{
    std::vector<uint8_t> pixels { 200, 100, 50, 255, 200, 100, 50, 128, 9, 9, 9, 0 };
    premultiply(pixels.data(), 3);
    EXPECT_EQ(pixels, (std::vector<uint8_t> { 200, 100, 50, 255, 100, 50, 25, 128, 0, 0, 0, 0 }));
    unpremultiply(pixels.data(), 3);
    // The trip loses precision below full alpha: 200 became 100, and 100 × 255 / 128 comes back as
    // 199. The colour under alpha 0 is gone for good.
    EXPECT_EQ(pixels, (std::vector<uint8_t> { 200, 100, 50, 255, 199, 100, 50, 128, 0, 0, 0, 0 }));
}

} // namespace
} // namespace lumvexa::image_core
