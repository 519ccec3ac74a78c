/*
 * Exercises the folder lookup and file helpers on the real file system. The lookup tests set
 * environment variables for a scope and compare the composed paths. The file tests each work in a
 * temporary folder of their own, call a helper, then inspect what is left on disk, often by
 * counting entries so that a stray temporary file shows up. Tables of cases put an accepted form
 * next to near misses, so that a loosened check fails on a named row.
 */
#include "core/files.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvexa {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(CacheDir, FollowsTheOneRule)
{
    // Cleared for the whole test, so that a value from the developer's own session cannot decide
    // the HOME fallback checked below.
    ScopedEnv xdg("XDG_CACHE_HOME", std::nullopt);
    {
        ScopedEnv cache("LUMVEXA_CACHE_DIR", "/tmp/c");
        EXPECT_EQ(app_cache_dir(), "/tmp/c");
    }
    ScopedEnv home("HOME", "/home/someone");
    // An empty value and one that is not UTF-8 (the byte 0xFF never occurs in it) both count as
    // unset, and the lookup goes on to HOME.
    for (auto const* value : { "", "\xff\xfe" }) {
        ScopedEnv cache("LUMVEXA_CACHE_DIR", value);
        EXPECT_EQ(app_cache_dir(), "/home/someone/.cache/lumvexa");
    }
    // The override comes before XDG_CACHE_HOME, so it has to be out of the way for the remaining
    // checks.
    ScopedEnv cache("LUMVEXA_CACHE_DIR", std::nullopt);
    {
        ScopedEnv absolute("XDG_CACHE_HOME", "/x/cache");
        EXPECT_EQ(app_cache_dir(), "/x/cache/lumvexa");
    }
    // A relative value is passed over, not resolved against the working directory.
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
    // Neither "a" nor "b" exists yet, so the first write has to create both.
    auto const target = dir / "a/b/state.json";
    ASSERT_TRUE(write_file_atomic(target, "one"));
    // The second write goes over an existing file and takes the path without a flush.
    ASSERT_TRUE(write_file_atomic(target, "two", Flush::No));
    EXPECT_EQ(testing::read_text(target), "two");
    // One entry means that only state.json is there; a temporary file left by either write would
    // make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    struct stat info;
    ASSERT_EQ(::stat(target.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(WriteFileAtomic, WritesEveryNameTheFolderAccepts)
{
    TempDir dir;
    // The character takes three bytes in UTF-8, so eighty of them and ".png" make 244 bytes. That
    // fits a limit of 255, but the full temporary form adds 14 (two dots, eight random characters,
    // ".tmp") and would reach 258. The name has to be shortened for the temporary file only. The
    // last name, 253 bytes long, ends in a multibyte character.
    std::string eighty_characters;
    for (int i = 0; i < 80; ++i)
        eighty_characters += "图";
    for (auto const& name : { eighty_characters + ".png", std::string(255, 'a'), std::string(250, 'b') + "图" }) {
        SCOPED_TRACE(name.size());
        // The second write runs only when the first has failed, to fetch its error text for the
        // message.
        ASSERT_TRUE(write_file_atomic(dir / name, "x")) << write_file_atomic(dir / name, "x").error();
        EXPECT_EQ(testing::read_text(dir / name), "x");
        // With the target gone the folder must be empty, so anything still in it is a leftover.
        fs::remove(dir / name);
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(WriteFileAtomic, KeepsTheUsersOwnTmpFileAndReportsFailures)
{
    TempDir dir;
    // This is the name a temporary file would get by swapping the extension of photo.jpg, so it
    // must survive that write.
    testing::write_text(dir / "photo.tmp", "mine");
    ASSERT_TRUE(write_file_atomic(dir / "photo.jpg", "new"));
    EXPECT_EQ(testing::read_text(dir / "photo.tmp"), "mine");

    // Renaming over a folder fails: the error is the system's text and nothing is left behind.
    fs::create_directories(dir / "taken/inner");
    auto const failed = write_file_atomic(dir / "taken", "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("(os error "), std::string::npos);
    // The three entries are photo.tmp, photo.jpg and taken; a fourth would be the staged file of
    // the failed write.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(RegularFile, IsReadWholeWithinItsLimitOrOnlyAsFarAsTheLimit)
{
    TempDir dir;
    // The limit is 8 bytes: 7 and 8 fit, 9 is the first size over it, and 100000 is far beyond.
    for (auto const& [size, whole] : { std::pair { 7, true }, std::pair { 8, true }, std::pair { 9, false }, std::pair { 100000, false } }) {
        auto const path = dir / ("f" + std::to_string(size));
        testing::write_text(path, std::string(static_cast<size_t>(size), 'x'));
        auto const read = read_regular_file(path, 8);
        EXPECT_EQ(read ? std::string("read") : read.error(), whole ? "read" : "File is larger than 8 bytes.") << size;
        auto const start = read_regular_file_start(path, 8);
        ASSERT_TRUE(start) << size;
        EXPECT_EQ(start->bytes, std::string(std::min<size_t>(static_cast<size_t>(size), 8), 'x')) << size;
        EXPECT_EQ(start->whole, whole) << size;
    }
    // The FIFO has no writer, so an ordinary blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(read_regular_file_start(dir / "fifo", 8).error(), "Not a regular file.");
}

TEST(PrivateFolder, OnlyAFolderOfThisUserWithMode0700Passes)
{
    TempDir dir;
    // The link's target is itself an acceptable folder, so the "link" case can fail only for being
    // a link.
    std::filesystem::create_directory(dir / "real");
    ::chmod((dir / "real").c_str(), 0700);
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> make;
        bool accepted;
    };
    // "missing" makes nothing because the helper has to create it. "read-only" shows that the mode
    // must be exactly 0700: 0500 shuts out others too, yet is refused.
    Case const cases[] = {
        { "missing", [](fs::path const&) {}, true },
        { "private", [](fs::path const& p) { fs::create_directory(p), ::chmod(p.c_str(), 0700); }, true },
        { "open", [](fs::path const& p) { fs::create_directory(p), ::chmod(p.c_str(), 0755); }, false },
        { "read-only", [](fs::path const& p) { fs::create_directory(p), ::chmod(p.c_str(), 0500); }, false },
        { "link", [&](fs::path const& p) { fs::create_directory_symlink(dir / "real", p); }, false },
        { "file", [](fs::path const& p) { testing::write_text(p, "x"); }, false },
        { "foreign",
            [](fs::path const& p) {
                // The mode is right, which leaves the owner as the only reason for refusal.
                fs::create_directory(p), ::chmod(p.c_str(), 0700);
                ASSERT_EQ(::lchown(p.c_str(), ::getuid() + 1, ::getgid()), 0);
            },
            false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "foreign" && ::geteuid() != 0)
            continue; // only root can give a folder away
        c.make(dir / c.name);
        auto const checked = ensure_private_folder(dir / c.name);
        EXPECT_EQ(checked.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_NE(checked.error().find("not a private folder of this user"), std::string::npos) << checked.error();
        }
    }
    // The "missing" folder now exists through the helper. The mask 07777 also covers the set-id
    // and sticky bits, so none of those may be set either.
    struct stat facts;
    ASSERT_EQ(::stat((dir / "missing").c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
}

TEST(AbandonedTemporaryFiles, OnlyOldFilesOfTheAtomicWritesOwnFormGo)
{
    TempDir dir;
    // Taken once for all rows. Time passing during the test only makes files older, so 601 stays
    // above the limit of 600, and 30 is far below it.
    int64_t const now = ::time(nullptr);
    struct Case {
        char const* name;
        int64_t age_seconds;
        bool removed;
    };
    // Rows of age 3600 that stay each break the name form, such as "ack" standing where eight
    // characters belong. The ".history.json" row has the right form and stays for its age alone.
    Case const cases[] = {
        { ".state.json.k3x9a0qz.tmp", 3600, true },
        { ".a.00000000.tmp", 601, true },
        { ".state.json.k3x9a0qz.tmp.keep", 3600, false },
        { ".state.json.k3x9a0q.tmp", 3600, false },  // seven random characters
        { ".state.json.K3X9A0QZ.tmp", 3600, false }, // upper case
        { ".state.json.k3x9-0qz.tmp", 3600, false },
        { "state.json.k3x9a0qz.tmp", 3600, false }, // no leading dot
        { ".state.json.k3x9a0qz.ack.tmp", 3600, false },
        { "state.json.tmp", 3600, false },
        { "state.json", 3600, false },
        { ".history.json.abcdefgh.tmp", 30, false }, // recent: a writer may still hold it
    };
    for (auto const& c : cases) {
        testing::write_text(dir / c.name, "x");
        testing::set_mtime(dir / c.name, now - c.age_seconds);
    }
    // The entries from here on have matching names but must stay for other reasons: a folder, a
    // link, and a file one level down. The link points at state.json, an old regular file, so a
    // check that followed it would wrongly find a match.
    fs::create_directory(dir / ".folder.abcdefgh.tmp");
    testing::set_mtime(dir / ".folder.abcdefgh.tmp", now - 3600);
    fs::create_symlink(dir / "state.json", dir / ".link.abcdefgh.tmp");
    fs::create_directory(dir / "sub");
    testing::write_text(dir / "sub" / ".x.abcdefgh.tmp", "x");
    testing::set_mtime(dir / "sub" / ".x.abcdefgh.tmp", now - 3600);

    remove_abandoned_temporary_files(dir.path(), 600);
    for (auto const& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / ".folder.abcdefgh.tmp"));
    // Looks at the link itself, where fs::exists would follow it to state.json.
    EXPECT_TRUE(fs::is_symlink(dir / ".link.abcdefgh.tmp"));
    EXPECT_TRUE(fs::exists(dir / "sub" / ".x.abcdefgh.tmp"));
}

} // namespace
} // namespace lumvexa
