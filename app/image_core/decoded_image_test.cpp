#include "image_core/decoded_image.h"

#include "core/files.h"
#include "image_core/pixel_rows.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumvexa::image_core {
namespace {

using namespace lumvexa::testing;

TEST(DecodedImage, ReportsTheLayoutAndItsColourSpaceText)
{
    TempDir const dir;
    struct Case {
        int channels;
        VipsBandFormat format;
        char const* name;
        char const* text;
    };
    Case const cases[] = {
        { 1, VIPS_FORMAT_UCHAR, "g8.png", "Grayscale" },
        { 2, VIPS_FORMAT_UCHAR, "ga8.png", "Grayscale + Alpha" },
        { 3, VIPS_FORMAT_UCHAR, "rgb8.png", "sRGB" },
        { 4, VIPS_FORMAT_UCHAR, "rgba8.png", "sRGB + Alpha" },
        { 1, VIPS_FORMAT_USHORT, "g16.png", "Grayscale 16-bit" },
        { 2, VIPS_FORMAT_USHORT, "ga16.png", "Grayscale + Alpha" },
        { 3, VIPS_FORMAT_USHORT, "rgb16.png", "sRGB 16-bit" },
        { 4, VIPS_FORMAT_USHORT, "rgba16.png", "sRGB 16-bit + Alpha" },
        { 3, VIPS_FORMAT_FLOAT, "rgbf.tif", "Other" },
        { 3, VIPS_FORMAT_UCHAR, "rgb.jpg", "sRGB" },
        { 4, VIPS_FORMAT_UCHAR, "rgba.webp", "sRGB + Alpha" },
        { 3, VIPS_FORMAT_UCHAR, "rgb.heic", "sRGB" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_image(dir / c.name, 5, 3, c.channels, pattern, c.format);
        auto const format = detect_format(dir / c.name);
        ASSERT_TRUE(format && *format);
        auto source = ImageSource::open(dir / c.name, **format);
        ASSERT_TRUE(source) << source.error();
        EXPECT_EQ(color_space_text(source->layout()), c.text);
        auto const image = source->decode();
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->width, 5u);
        EXPECT_EQ(image->height, 3u);
    }
}

TEST(DecodedImage, ConvertsEveryLayoutToRgba8)
{
    TempDir const dir;
    auto const value = [](uint32_t x, uint32_t, int c) { return c == 1 ? 65535.0 : x * 257.0 * 100; };
    write_image(dir / "ga16.png", 2, 1, 2, value, VIPS_FORMAT_USHORT);
    auto source = ImageSource::open(dir / "ga16.png", ImageFormat::Png);
    ASSERT_TRUE(source);
    auto const image = source->decode();
    ASSERT_TRUE(image);
    uint8_t row[8];
    read_rgba8_row(*image, 0, row);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t> { 0, 0, 0, 255, 100, 100, 100, 255 }));
}

// A damaged file must fail every time: libvips' thread pool used to drop the decoder's error now
// and then, and the half file read as a whole image.
TEST(DecodedImage, ATruncatedFileFailsEveryTime)
{
    TempDir const dir;
    write_noise_image(dir / "full.jpg", 64, 64, 1);
    auto const jpeg = read_text(dir / "full.jpg");
    write_text(dir / "half.jpg", jpeg.substr(0, jpeg.size() / 2));
    int decoded = 0;
    int verified = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto source = ImageSource::open(dir / "half.jpg", ImageFormat::Jpeg);
        ASSERT_TRUE(source) << source.error();
        decoded += source->decode().has_value();
        auto again = ImageSource::open(dir / "half.jpg", ImageFormat::Jpeg);
        ASSERT_TRUE(again);
        verified += again->verify(DecodeUrgency::Background).has_value();
    }
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(verified, 0);
    EXPECT_TRUE(ImageSource::open(dir / "full.jpg", ImageFormat::Jpeg)->verify(DecodeUrgency::Background));
}

// Every way of decoding a file's pixels tells what it found, at any size, the large whose decode
// waits for its turn too; the damage check then takes that verdict without decoding again.
TEST(DecodedImage, DecodesTellThePixelVerdictThatTheDamageCheckTakes)
{
    TempDir const dir;
    write_image(dir / "whole.png", 64, 48, 3, pattern);
    auto const png = read_text(dir / "whole.png");
    enum class Road { Decode,
        Verify,
        Check };
    struct Case {
        char const* name;
        std::string content;
        Road road;
        PixelVerdict verdict;
    };
    Case const cases[] = {
        { "decoded.png", png, Road::Decode, PixelVerdict::Whole },
        { "decoded-cut.png", png.substr(0, png.size() / 2), Road::Decode, PixelVerdict::Damaged },
        { "verified-cut.png", png.substr(0, png.size() / 2), Road::Verify, PixelVerdict::Damaged },
        { "checked.png", png, Road::Check, PixelVerdict::Whole },
        // 50 megapixels whose data is missing.
        { "checked-large.png", png_claiming(10000, 5000), Road::Check, PixelVerdict::Damaged },
        { "verified-large.png", png_claiming(10000, 5000), Road::Verify, PixelVerdict::Damaged },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir / c.name, c.content);
        auto source = ImageSource::open(dir / c.name, ImageFormat::Png);
        ASSERT_TRUE(source) << source.error();
        EXPECT_EQ(source->told_verdict(), std::nullopt);
        if (c.road == Road::Check) {
            auto const file = open_regular_file(dir / c.name);
            PixelCheck check(file->get());
            // Asked meanwhile, the verdict waits for the check.
            auto asked = std::async(std::launch::async, [&] { return source->told_verdict(); });
            check.run();
            EXPECT_EQ(asked.get(), c.verdict);
        } else {
            EXPECT_EQ(c.road == Road::Decode ? bool(source->decode()) : bool(source->verify(DecodeUrgency::Background)), c.verdict == PixelVerdict::Whole);
        }
        EXPECT_EQ(source->told_verdict(), c.verdict);
        EXPECT_EQ(find_damage(*source).has_value(), c.verdict == PixelVerdict::Damaged);
    }
    // The check takes a told verdict: here one that no decode of these whole pixels would give.
    auto source = ImageSource::open(dir / "whole.png", ImageFormat::Png);
    ASSERT_TRUE(source);
    EXPECT_FALSE(find_damage(*source));
    PixelJudging(open_regular_file(dir / "whole.png")->get()).tell(PixelVerdict::Damaged);
    EXPECT_EQ(find_damage(*source), ImageFailure { ImageFailure::Kind::Damaged });
}

TEST(DecodedImage, RefusesMoreThanThePixelLimitFromTheHeader)
{
    TempDir const dir;
    // 16001 × 16000 is just over 256 megapixels: refused before any pixel is decoded.
    write_text(dir / "bomb.png", png_claiming(16001, 16000));
    auto const source = ImageSource::examine(dir / "bomb.png", ImageFormat::Png);
    ASSERT_TRUE(std::holds_alternative<ImageFailure>(source));
    EXPECT_EQ(std::get<ImageFailure>(source), (ImageFailure { ImageFailure::Kind::TooLarge, 16001, 16000 }));
    EXPECT_EQ(ImageSource::open(dir / "bomb.png", ImageFormat::Png).error(), "16001 × 16000 is larger than the 256-megapixel limit");
    // 16000 × 16000 is within the limit; its missing data fails the decode as damaged.
    write_text(dir / "short.png", png_claiming(16000, 16000));
    auto within = ImageSource::open(dir / "short.png", ImageFormat::Png);
    ASSERT_TRUE(within) << within.error();
    EXPECT_EQ(within->verify(DecodeUrgency::Background).error(), "Cannot be decoded");
    // Sides whose product overflows 64 bits are over the limit too.
    EXPECT_TRUE(over_pixel_limit(uint64_t(1) << 32, uint64_t(1) << 32));
    EXPECT_FALSE(over_pixel_limit(256'000'000, 1));
    EXPECT_TRUE(over_pixel_limit(256'000'001, 1));
}

TEST(DecodedImage, DetectsTheFormatByContentBeforeTheExtension)
{
    TempDir const dir;
    write_image(dir / "real.png", 2, 2, 3, pattern);
    std::filesystem::copy_file(dir / "real.png", dir / "named.jpg");
    write_text(dir / "note.png", "hello");
    write_text(dir / "photo.heic", "....ftypheic....");
    write_text(dir / "photo.png", "....ftypmif1....");
    write_text(dir / "note.heif", "hello");
    write_text(dir / "note.txt", "hello");
    EXPECT_EQ(detect_format(dir / "named.jpg").value(), ImageFormat::Png);
    EXPECT_EQ(detect_format(dir / "note.png").value(), ImageFormat::Png);
    EXPECT_EQ(detect_format(dir / "photo.heic").value(), ImageFormat::Heif);
    EXPECT_EQ(detect_format(dir / "photo.png").value(), ImageFormat::Heif);
    EXPECT_EQ(detect_format(dir / "note.heif").value(), ImageFormat::Heif);
    EXPECT_EQ(detect_format(dir / "note.txt").value(), std::nullopt);
    EXPECT_FALSE(detect_format(dir / "missing.png"));
    // Decoding a PNG with the JPEG decoder fails with the decoder's text.
    auto wrong = ImageSource::open(dir / "named.jpg", ImageFormat::Jpeg);
    EXPECT_FALSE(wrong && wrong->decode());
}

TEST(DecodedImage, RefusesPathsThatAreNotRegularFilesWithoutBlocking)
{
    TempDir const dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
    for (auto const* name : { "pipe.png", "zero.png" }) {
        SCOPED_TRACE(name);
        auto const format = detect_format(dir / name);
        ASSERT_FALSE(format);
        EXPECT_EQ(format.error(), "Not a regular file.");
        auto const source = ImageSource::open(dir / name, ImageFormat::Png);
        ASSERT_FALSE(source);
        EXPECT_EQ(source.error(), "Cannot be read");
    }
}

TEST(DecodedImage, RunsOnlyTheDecoderOfTheDetectedSupportedFormat)
{
    TempDir const dir;
    std::string const svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";
    // Content that only an untrusted decoder reads never decodes, whatever the name claims.
    for (auto const* name : { "evil.png", "evil.bmp", "evil.ico", "evil.jpg" }) {
        SCOPED_TRACE(name);
        write_text(dir / name, svg);
        auto const format = detect_format(dir / name);
        ASSERT_TRUE(format && *format);
        auto source = ImageSource::open(dir / name, **format);
        EXPECT_FALSE(source && source->decode());
    }
    VipsImage* svg_image = nullptr;
    EXPECT_NE(vips_svgload_buffer(const_cast<char*>(svg.data()), svg.size(), &svg_image, nullptr), 0);
    vips_error_clear();

    // BMP, whose decoder comes from ImageMagick, still decodes when the content is BMP.
    write_text(dir / "real.bmp", bmp_of_3x2());
    auto const format = detect_format(dir / "real.bmp");
    ASSERT_TRUE(format && *format == ImageFormat::Bmp);
    auto source = ImageSource::open(dir / "real.bmp", ImageFormat::Bmp);
    ASSERT_TRUE(source) << source.error();
    auto const image = source->decode();
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 3u);
}

// ImageMagick reads the bitmaps; the application corrects what it misreads and picks what it shows.
TEST(DecodedImage, ReadsBitmapsAndIconsAsTheyAreShown)
{
    TempDir const dir;
    // Behind a 52-byte header ImageMagick would take the first pixels for an alpha mask.
    write_text(dir / "v2.bmp", bmp_of_one_colour(52, true, 5, 3, 30, 160, 220));
    auto const red = make_vips_image(16, 16, 4, [](uint32_t, uint32_t, int c) { return c == 0 || c == 3 ? 255.0 : 0.0; });
    auto const green = make_vips_image(32, 32, 4, [](uint32_t, uint32_t, int c) { return c == 1 || c == 3 ? 255.0 : 0.0; });
    // An icon shows its largest image, wherever it stands.
    write_text(dir / "two.ico", icon_of({ { 16, 16, 32, saved_bytes(red.get(), vips_pngsave_buffer) }, { 32, 32, 32, saved_bytes(green.get(), vips_pngsave_buffer) } }));
    struct Case {
        char const* name;
        uint32_t side;
        std::vector<uint8_t> pixel;
    };
    for (auto const& c : { Case { "v2.bmp", 5, { 220, 160, 30 } }, Case { "two.ico", 32, { 0, 255, 0, 255 } } }) {
        SCOPED_TRACE(c.name);
        auto const format = detect_format(dir / c.name);
        ASSERT_TRUE(format && *format);
        auto source = ImageSource::open(dir / c.name, **format);
        ASSERT_TRUE(source) << source.error();
        EXPECT_EQ(source->width(), c.side);
        EXPECT_EQ(source->layout(), (PixelLayout { uint8_t(c.pixel.size()), SampleDepth::U8 }));
        auto const image = source->decode();
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(std::vector<uint8_t>(image->row(1), image->row(1) + c.pixel.size()), c.pixel);
    }
}

// ImageMagick widens most bit fields narrower than its samples by a shift alone; every width comes
// out over the full range, alpha included: value × the largest sample / the field's largest value.
TEST(DecodedImage, WidensBitFieldsOfEveryWidthToTheFullRange)
{
    TempDir const dir;
    BmpMasks const argb4444 { 0x0f00, 0x00f0, 0x000f, 0xf000 };
    BmpMasks const argb1555 { 0x7c00, 0x03e0, 0x001f, 0x8000 };
    BmpMasks const rgb565 { 0xf800, 0x07e0, 0x001f, 0 };
    BmpMasks const a2rgb10 { 0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000 };
    struct Case {
        char const* name;
        std::string content;
        // The samples of each pixel of the row, 8- or 16-bit as decoded.
        std::vector<std::vector<uint16_t>> pixels;
    };
    Case const cases[] = {
        { "4444.bmp", bmp_of_values(56, 16, argb4444, { 0xffff, 0xf8a1, 0x7000 }),
            { { 255, 255, 255, 255 }, { 136, 170, 17, 255 }, { 0, 0, 0, 119 } } },
        // The same behind the longer headers, whose colour space fields follow the masks.
        { "4444-v4.bmp", bmp_of_values(108, 16, argb4444, { 0xffff, 0xf8a1, 0x7000 }),
            { { 255, 255, 255, 255 }, { 136, 170, 17, 255 }, { 0, 0, 0, 119 } } },
        { "4444-v5.bmp", bmp_of_values(124, 16, argb4444, { 0xffff, 0xf8a1, 0x7000 }),
            { { 255, 255, 255, 255 }, { 136, 170, 17, 255 }, { 0, 0, 0, 119 } } },
        { "1555-v5.bmp", bmp_of_values(124, 16, argb1555, { 0xffff, 0x8c70, 0x7fff }),
            { { 255, 255, 255, 255 }, { 25, 25, 132, 255 }, { 255, 255, 255, 0 } } },
        { "1555.bmp", bmp_of_values(56, 16, argb1555, { 0xffff, 0x8c70, 0x7fff }),
            { { 255, 255, 255, 255 }, { 25, 25, 132, 255 }, { 255, 255, 255, 0 } } },
        { "565.bmp", bmp_of_values(40, 16, rgb565, { 0xffff, 0x8410, 0x18e3 }), { { 255, 255, 255 }, { 132, 130, 132 }, { 25, 28, 25 } } },
        // 5-5-5 without masks.
        { "555.bmp", bmp_of_values(40, 16, std::nullopt, { 0x7fff, 0x0c63 }), { { 255, 255, 255 }, { 25, 25, 25 } } },
        // 10-bit colours come as 16-bit samples, beside a 2-bit alpha.
        { "2-10-10-10.bmp", bmp_of_values(56, 32, a2rgb10, { 0xffffffff, 0x7ff80001 }),
            { { 65535, 65535, 65535, 65535 }, { 65535, 32800, 64, 21845 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir / c.name, c.content);
        auto source = ImageSource::open(dir / c.name, ImageFormat::Bmp);
        ASSERT_TRUE(source) << source.error();
        auto const image = source->decode();
        ASSERT_TRUE(image) << image.error();
        size_t const channels = c.pixels[0].size();
        ASSERT_EQ(image->layout.channels, channels);
        bool const deep = image->layout.depth == SampleDepth::U16;
        std::vector<std::vector<uint16_t>> pixels;
        for (size_t x = 0; x < c.pixels.size(); ++x) {
            auto& pixel = pixels.emplace_back();
            for (size_t channel = 0; channel < channels; ++channel) {
                size_t const at = x * channels + channel;
                pixel.push_back(deep ? reinterpret_cast<uint16_t const*>(image->row(0))[at] : image->row(0)[at]);
            }
        }
        EXPECT_EQ(pixels, c.pixels);
    }
}

} // namespace
} // namespace lumvexa::image_core
