#include "host/asset_scheme.h"

#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumvexa::host {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

// A scope that passed its check before the file was swapped: only the open itself can refuse.
bool allow_all(std::string const&) { return true; }

TEST(AssetScheme, ServesWhatItOpenedAndRefusesWhatIsNoRegularFile)
{
    TempDir const dir;
    write_text(dir / "red.png", "png bytes");
    fs::create_symlink(dir / "red.png", dir / "link.png");
    auto const served = open_asset((dir / "link.png").string(), allow_all);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->size, 9);
    EXPECT_EQ(served->mime, "image/png");
    char bytes[16] = {};
    EXPECT_EQ(::read(served->file.get(), bytes, sizeof bytes), 9);

    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.png");
    fs::create_directories(dir / "folder.png");
    for (auto const* name : { "pipe.png", "zero.png", "folder.png", "missing.png" })
        EXPECT_FALSE(open_asset((dir / name).string(), allow_all)) << name;

    // Both the requested and the resolved path must pass the scope.
    auto const only_requested = [&](std::string const& path) { return path == (dir / "link.png").string(); };
    EXPECT_FALSE(open_asset((dir / "link.png").string(), only_requested));
    EXPECT_FALSE(open_asset((dir / "red.png").string(), [](std::string const&) { return false; }));
}

std::string read_all(GInputStream* stream)
{
    std::string bytes;
    char chunk[65536];
    gssize count;
    while ((count = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0)
        bytes.append(chunk, size_t(count));
    EXPECT_EQ(count, 0);
    return bytes;
}

TEST(AssetScheme, AnswersACopyOrTheWholeFileFromItsFirstByte)
{
    TempDir const dir;
    // Noise keeps the file large: a body that starts late is visibly short.
    testing::write_noise_image(dir / "screen.png", 640, 480, 7);
    write_text(dir / "bomb.png", testing::png_claiming(20000, 20000));
    auto const file = testing::read_text(dir / "screen.png");
    ASSERT_GT(file.size(), 4096u);
    auto const body_of = [&](char const* name, uint32_t fit) {
        auto opened = open_asset((dir / name).string(), allow_all);
        EXPECT_TRUE(opened);
        return asset_body(std::move(*opened), fit);
    };
    // The scaler declines every box that holds the image: the file itself is answered.
    for (uint32_t const fit : { 0u, 640u, 1024u, 8192u }) {
        SCOPED_TRACE(fit);
        auto const body = body_of("screen.png", fit);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->mime, "image/png");
        EXPECT_EQ(body->size, int64_t(file.size()));
        EXPECT_TRUE(read_all(body->stream.get()) == file);
        EXPECT_TRUE(body->check);
    }
    auto const copy = body_of("screen.png", 64);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->mime, "image/jpeg");
    EXPECT_EQ(read_all(copy->stream.get()).size(), size_t(copy->size));
    // The copy decoded the pixels itself.
    EXPECT_FALSE(copy->check);
    EXPECT_FALSE(body_of("bomb.png", 0));
    EXPECT_FALSE(body_of("bomb.png", 1024));

    // The file itself handed over with pixel data cut off: its check finds the damage, and the file
    // is handed over no more.
    write_text(dir / "cut.png", file.substr(0, file.size() / 2));
    auto const cut = body_of("cut.png", 0);
    ASSERT_TRUE(cut && cut->check);
    cut->check->run();
    EXPECT_FALSE(body_of("cut.png", 0));

    // A thumbnail of the cache folder, whole by its making, is handed over unchecked.
    ScopedEnv const cache("LUMVEXA_CACHE_DIR", (dir / "cache").string());
    fs::create_directories(dir / "cache/thumbs");
    fs::copy_file(dir / "screen.png", dir / "cache/thumbs/0123456789abcdef.png");
    auto thumbnail = open_asset((dir / "cache/thumbs/0123456789abcdef.png").string(), allow_all);
    ASSERT_TRUE(thumbnail && thumbnail->made_here);
    auto const unchecked = asset_body(std::move(*thumbnail), 0);
    ASSERT_TRUE(unchecked);
    EXPECT_FALSE(unchecked->check);
}

TEST(AssetScheme, ServesAGrowingFileNoFurtherThanItWasCheckedAndAPaddedOneAsACopy)
{
    TempDir const dir;
    testing::write_noise_image(dir / "download.png", 320, 240, 3);
    auto const file = testing::read_text(dir / "download.png");
    auto opened = open_asset((dir / "download.png").string(), allow_all);
    ASSERT_TRUE(opened);
    // Written on after the check, as a download still on its way.
    fs::resize_file(dir / "download.png", file.size() + (uint64_t(1) << 20));
    auto const body = asset_body(std::move(*opened), 0);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size, int64_t(file.size()));
    EXPECT_TRUE(read_all(body->stream.get()) == file);

    // Padded far beyond its picture: a copy of the picture is served.
    fs::resize_file(dir / "download.png", uint64_t(1) << 30);
    auto padded = open_asset((dir / "download.png").string(), allow_all);
    ASSERT_TRUE(padded);
    auto const copy = asset_body(std::move(*padded), 0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->mime, "image/png");
    EXPECT_EQ(read_all(copy->stream.get()).size(), size_t(copy->size));
    EXPECT_LT(copy->size, int64_t(1) << 20);
}

TEST(AssetScheme, ReadsThePreviewBoxFromTheQuery)
{
    struct Case {
        char const* uri;
        uint32_t box;
    };
    Case const cases[] = {
        { "asset://localhost/a.jpg", 0 },
        { "asset://localhost/a.jpg?lumvexaSig=x%3Ay&lumvexaFit=1024", 1024 },
        { "asset://localhost/a.jpg?lumvexaFit=512&lumvexaSig=s", 512 },
        { "asset://localhost/a.jpg?lumvexaFit=0", 0 },
        { "asset://localhost/a.jpg?lumvexaFit=8193", 0 },
        { "asset://localhost/a.jpg?lumvexaFit=12px", 0 },
        { "asset://localhost/a.jpg?lumvexaFit=-5", 0 },
        { "asset://localhost/a%3FlumvexaFit=64.jpg", 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(preview_box(c.uri), c.box) << c.uri;
}

} // namespace
} // namespace lumvexa::host
