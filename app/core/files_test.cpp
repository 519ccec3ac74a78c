#include "core/files.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumvexa {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(CacheDir, FollowsTheOneRule)
{
    ScopedEnv xdg("XDG_CACHE_HOME", std::nullopt);
    {
        ScopedEnv cache("LUMVEXA_CACHE_DIR", "/tmp/c");
        EXPECT_EQ(app_cache_dir(), "/tmp/c");
    }
    ScopedEnv home("HOME", "/home/someone");
    for (auto const* value : { "", "\xff\xfe" }) {
        ScopedEnv cache("LUMVEXA_CACHE_DIR", value);
        EXPECT_EQ(app_cache_dir(), "/home/someone/.cache/lumvexa");
    }
    ScopedEnv cache("LUMVEXA_CACHE_DIR", std::nullopt);
    {
        ScopedEnv absolute("XDG_CACHE_HOME", "/x/cache");
        EXPECT_EQ(app_cache_dir(), "/x/cache/lumvexa");
    }
    ScopedEnv relative("XDG_CACHE_HOME", "relative");
    EXPECT_EQ(app_cache_dir(), "/home/someone/.cache/lumvexa");
}

TEST(DataDir, UsesXdgOrHome)
{
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(app_data_path("state.json"), fs::path("/home/someone/.local/share/lumvexa/state.json"));
    }
    ScopedEnv xdg("XDG_DATA_HOME", "/d");
    EXPECT_EQ(app_data_path("state.json"), fs::path("/d/lumvexa/state.json"));
}

TEST(WriteFileAtomic, CreatesFoldersAndLeavesNoTemporaryFile)
{
    TempDir dir;
    auto const target = dir / "a/b/state.json";
    ASSERT_TRUE(write_file_atomic(target, "one"));
    ASSERT_TRUE(write_file_atomic(target, "two", Flush::No));
    EXPECT_EQ(testing::read_text(target), "two");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    struct stat info;
    ASSERT_EQ(::stat(target.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(WriteFileAtomic, WritesEveryNameTheFolderAccepts)
{
    TempDir dir;
    std::string eighty_characters;
    for (int i = 0; i < 80; ++i)
        eighty_characters += "图";
    for (auto const& name : { eighty_characters + ".png", std::string(255, 'a'), std::string(250, 'b') + "图" }) {
        SCOPED_TRACE(name.size());
        ASSERT_TRUE(write_file_atomic(dir / name, "x")) << write_file_atomic(dir / name, "x").error();
        EXPECT_EQ(testing::read_text(dir / name), "x");
        fs::remove(dir / name);
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(WriteFileAtomic, KeepsTheUsersOwnTmpFileAndReportsFailures)
{
    TempDir dir;
    testing::write_text(dir / "photo.tmp", "mine");
    ASSERT_TRUE(write_file_atomic(dir / "photo.jpg", "new"));
    EXPECT_EQ(testing::read_text(dir / "photo.tmp"), "mine");

    // Renaming over a folder fails: the error is the system's text and nothing is left behind.
    fs::create_directories(dir / "taken/inner");
    auto const failed = write_file_atomic(dir / "taken", "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("(os error "), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

} // namespace
} // namespace lumvexa
