// Runs under Xvfb: xclip owns the clipboard while the reader asks for its image.

#include "host/clipboard.h"

#include "host/main_loop.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <thread>

namespace lumvexa::host {
namespace {

using lumvexa::testing::TempDir;
namespace fs = std::filesystem;
using lumvexa::testing::write_text;

// A 2 × 1 PNG: one red pixel and one half-transparent blue one.
constexpr unsigned char TINY_PNG[] = {
    0x89,
    0x50,
    0x4e,
    0x47,
    0x0d,
    0x0a,
    0x1a,
    0x0a,
    0x00,
    0x00,
    0x00,
    0x0d,
    0x49,
    0x48,
    0x44,
    0x52,
    0x00,
    0x00,
    0x00,
    0x02,
    0x00,
    0x00,
    0x00,
    0x01,
    0x08,
    0x06,
    0x00,
    0x00,
    0x00,
    0xf4,
    0x22,
    0x7f,
    0x8a,
    0x00,
    0x00,
    0x00,
    0x0e,
    0x49,
    0x44,
    0x41,
    0x54,
    0x78,
    0x9c,
    0x63,
    0xf8,
    0xcf,
    0xc0,
    0x00,
    0x42,
    0x0d,
    0x00,
    0x0f,
    0x7a,
    0x03,
    0x7e,
    0x77,
    0xe9,
    0x7f,
    0x97,
    0x00,
    0x00,
    0x00,
    0x00,
    0x49,
    0x45,
    0x4e,
    0x44,
    0xae,
    0x42,
    0x60,
    0x82,
};

struct ClipboardFixture : ::testing::Test {
    static void SetUpTestSuite()
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        MainLoop::adopt_current_thread();
    }

    // Hands the clipboard to xclip, which serves it from the background until someone else owns it;
    // xclip may return before its background copy owns the clipboard, so its targets are awaited.
    static void own_with_xclip(std::string const& target, fs::path const& file)
    {
        std::string const command = "xclip -selection clipboard -t " + target + " -i '" + file.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string const offered = "xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx '" + target + "'";
        for (int attempt = 0; std::system(offered.c_str()) != 0; ++attempt) {
            ASSERT_LT(attempt, 600) << "xclip never offered " << target;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Reads from a worker thread while this thread runs the main loop, as a command body does.
    Result<std::optional<ClipboardImageData>> read_from_worker()
    {
        Result<std::optional<ClipboardImageData>> answer = error("not read");
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        std::thread worker([&] {
            answer = reader.read_image();
            MainLoop::post([loop] { g_main_loop_quit(loop); });
        });
        g_main_loop_run(loop);
        worker.join();
        g_main_loop_unref(loop);
        return answer;
    }

    TempDir dir;
    GtkClipboardReader reader;
};

// One test: the display's clipboard is shared by every test process running at the same time.
TEST_F(ClipboardFixture, ReadsPngBytesTextAndOtherImageTypes)
{
    std::string const png(reinterpret_cast<char const*>(TINY_PNG), sizeof TINY_PNG);
    write_text(dir / "tiny.png", png);
    own_with_xclip("image/png", dir / "tiny.png");

    auto const answer = read_from_worker();
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_TRUE(answer->has_value());
    ASSERT_TRUE(std::holds_alternative<std::string>(**answer));
    EXPECT_EQ(std::get<std::string>(**answer), png);

    // The same on the main thread, through a nested iteration.
    auto const again = reader.read_image();
    ASSERT_TRUE(again && again->has_value());
    EXPECT_EQ(std::get<std::string>(**again), png);

    // Text is no image.
    write_text(dir / "text.txt", "just words");
    own_with_xclip("UTF8_STRING", dir / "text.txt");
    auto const text = read_from_worker();
    ASSERT_TRUE(text) << text.error();
    EXPECT_FALSE(text->has_value());

    // A BMP is offered under its own type only: the desktop decodes it into pixels.
    std::string bmp = std::string("BM") + std::string(4, '\0') + std::string(4, '\0') + std::string("\x36\0\0\0", 4);
    std::string info("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0", 40);
    bmp += info + std::string("\x00\x00\xff\x00", 4); // one red pixel (BGR) and row padding
    uint32_t const size = static_cast<uint32_t>(bmp.size());
    std::memcpy(bmp.data() + 2, &size, 4);
    write_text(dir / "pixel.bmp", bmp);
    own_with_xclip("image/bmp", dir / "pixel.bmp");

    auto const bitmap = read_from_worker();
    ASSERT_TRUE(bitmap) << bitmap.error();
    ASSERT_TRUE(bitmap->has_value());
    ASSERT_TRUE(std::holds_alternative<RgbaImage>(**bitmap));
    auto const& image = std::get<RgbaImage>(**bitmap);
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t> { 255, 0, 0, 255 }));

    // Header bombs are never decoded here: a JPEG comes as its bytes, whose header the image
    // library checks before decoding; a BMP claiming 20000 × 20000 comes as that size alone.
    auto const jpeg = testing::jpeg_claiming(20000, 20000);
    write_text(dir / "bomb.jpg", jpeg);
    own_with_xclip("image/jpeg", dir / "bomb.jpg");
    auto const bytes = read_from_worker();
    ASSERT_TRUE(bytes) << bytes.error();
    ASSERT_TRUE(bytes->has_value());
    EXPECT_TRUE(std::get<std::string>(**bytes) == jpeg);

    auto huge_bmp = testing::bmp_of_3x2();
    int32_t const sides[] = { 20000, 20000 };
    std::memcpy(huge_bmp.data() + 18, sides, sizeof sides);
    write_text(dir / "bomb.bmp", huge_bmp);
    own_with_xclip("image/bmp", dir / "bomb.bmp");
    auto const declared = read_from_worker();
    ASSERT_TRUE(declared) << declared.error();
    ASSERT_TRUE(declared->has_value());
    auto const& claimed = std::get<RgbaImage>(**declared);
    EXPECT_EQ(claimed.width, 20000u);
    EXPECT_EQ(claimed.height, 20000u);
    EXPECT_TRUE(claimed.pixels.empty());
}

} // namespace
} // namespace lumvexa::host
