#include "host/asset_scheme.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumvexa::host {
namespace {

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
