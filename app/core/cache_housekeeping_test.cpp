/*
 * Exercises the cache housekeeping on real files in temporary folders, with sizes and modification
 * times set by hand so that no test has to wait or fill a disk. The first tests call the prune,
 * the temporary file sweep, the size limit and the root check directly, mostly through tables of
 * cases. The Housekeeping tests point LUMVEXA_CACHE_DIR and HOME at scratch paths and run the
 * whole start-up sequence. What must stay is checked as closely as what must go, above all data
 * reached only through links.
 */
#include "core/cache_housekeeping.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace lumvexa {
namespace {

using testing::ScopedEnv;
using testing::set_mtime;
using testing::TempDir;
using testing::write_text;

// The 500 nanoseconds leave room for a case that is one nanosecond older without borrowing from
// the seconds.
constexpr FileTime NOW { 1'800'000'000, 500 };

// Resizing an empty file sets its length without writing data, so gigabyte sizes cost next to
// nothing where the file system supports sparse files. The time is set last because resizing
// itself updates it.
void make_sparse(fs::path const& path, uint64_t size, int64_t mtime)
{
    write_text(path, "");
    fs::resize_file(path, size);
    set_mtime(path, mtime);
}

TEST(PruneCacheDir, DeletesOnlyWhatIsStrictlyOlderThanTheLimit)
{
    TempDir dir;
    auto const thumbs = dir / "thumbs";
    struct Case {
        char const* name;
        int64_t seconds;
        int64_t nanoseconds;
        bool kept;
    };
    // The limit falls at 1800000000 - 2592000 = 1797408000 seconds and 500 nanoseconds: a file
    // stamped there is kept, one stamped at 499 nanoseconds goes.
    Case const cases[] = {
        { "exactly-the-limit.jpg", NOW.seconds - THUMBS_MAX_AGE_SECONDS, NOW.nanoseconds, true },
        { "one-nanosecond-more.jpg", NOW.seconds - THUMBS_MAX_AGE_SECONDS, NOW.nanoseconds - 1, false },
        { "young.jpg", NOW.seconds - 60, 0, true },
        { "future.jpg", NOW.seconds + 3600, 0, true },
        { "sub/old.jpg", NOW.seconds - THUMBS_MAX_AGE_SECONDS - 1, 0, false },
    };
    for (auto const& c : cases) {
        write_text(thumbs / c.name, "x");
        set_mtime(thumbs / c.name, c.seconds, c.nanoseconds);
    }
    prune_cache_dir(thumbs, THUMBS_MAX_AGE_SECONDS, NOW);
    for (auto const& c : cases)
        EXPECT_EQ(fs::exists(thumbs / c.name), c.kept) << c.name;
    // Pruning removes files only; a folder it has emptied stays.
    EXPECT_TRUE(fs::is_directory(thumbs / "sub"));
}

TEST(RemoveStaleTempFiles, MatchesTheExtensionExactly)
{
    TempDir dir;
    auto const folder = dir / "automation-requests";
    struct Case {
        char const* name;
        bool kept;
    };
    // ".tmp" stays because a name that is just a leading dot and text has no extension for
    // fs::path. "d.tmp/inside.json" stays because only the file's own name counts, not that of a
    // folder above it.
    Case const cases[] = {
        { "x.tmp", false },
        { "y.partial", false },
        { "z.lock", false },
        { "handoffs/1-a.handoff.tmp", false },
        { ".state.json.k3j9x0qa.tmp", false },
        { "X.TMP", true },
        { ".tmp", true },
        { "a.tmpx", true },
        { "request.json", true },
        { "d.tmp/inside.json", true },
    };
    for (auto const& c : cases)
        write_text(folder / c.name, "x");
    remove_stale_temp_files(folder);
    for (auto const& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), c.kept) << c.name;
}

TEST(EnforceCacheSizeLimit, DeletesOldestFirstUntilWithinTheLimit)
{
    TempDir dir;
    std::vector<fs::path> const folders { dir / "thumbs", dir / "compare" };
    // Two halves of 1073741824 bytes meet the limit exactly, and the empty third file adds
    // nothing.
    uint64_t const half = CACHE_SIZE_LIMIT / 2;
    make_sparse(folders[0] / "a.jpg", half, 1000);
    make_sparse(folders[1] / "b.json", half, 1000);
    make_sparse(folders[1] / "young.json", 0, 5000);

    // Exactly the limit: nothing goes.
    enforce_cache_size_limit(folders);
    EXPECT_TRUE(fs::exists(folders[0] / "a.jpg"));
    EXPECT_TRUE(fs::exists(folders[1] / "b.json"));

    // One byte over: of two files with the same time the one met first goes, and no more.
    fs::resize_file(folders[1] / "young.json", 1);
    enforce_cache_size_limit(folders);
    // The total was the limit plus one byte. Removing a.jpg leaves 1073741825 bytes, well within
    // the limit, so b.json survives although it is just as old.
    EXPECT_FALSE(fs::exists(folders[0] / "a.jpg"));
    EXPECT_TRUE(fs::exists(folders[1] / "b.json"));
    EXPECT_TRUE(fs::exists(folders[1] / "young.json"));
}

TEST(EnforceCacheSizeLimit, MovesOnWhenAFileCannotBeDeleted)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes from read-only folders";
    TempDir dir;
    std::vector<fs::path> const folders { dir / "thumbs", dir / "compare" };
    make_sparse(folders[0] / "stuck.jpg", CACHE_SIZE_LIMIT, 1000);
    make_sparse(folders[1] / "old.json", 10, 2000);
    make_sparse(folders[1] / "newer.json", 10, 3000);
    // Deleting a file needs write permission on its folder. Read and execute still let the walk
    // list stuck.jpg and read its size, so it is counted but cannot be removed.
    fs::permissions(folders[0], fs::perms::owner_read | fs::perms::owner_exec);
    // The total is the limit plus 20 bytes. A failed deletion must not count as freed space: after
    // old.json goes the total is still 10 bytes over, so newer.json has to go too.
    enforce_cache_size_limit(folders);
    // Without write permission restored, stuck.jpg could not be deleted along with the temporary
    // tree.
    fs::permissions(folders[0], fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(folders[0] / "stuck.jpg"));
    EXPECT_FALSE(fs::exists(folders[1] / "old.json"));
    EXPECT_FALSE(fs::exists(folders[1] / "newer.json"));
}

TEST(IsDisposableCacheRoot, RefusesTheRootTheHomeFolderAndItsAncestors)
{
    ScopedEnv home("HOME", "/home/someone");
    struct Case {
        char const* root;
        bool disposable;
    };
    // "/home/someone-else" begins with the same text as the home folder but is a sibling, so the
    // comparison has to go by whole path components.
    Case const cases[] = {
        { "/", false },
        { "/home", false },
        { "/home/someone", false },
        { "/home/someone/.cache/lumvexa", true },
        { "/home/someone-else", true },
        { "/tmp/c", true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_disposable_cache_root(c.root), c.disposable) << c.root;
}

// The members initialise in declaration order and build on each other: m_dir must come before the
// paths, and m_cache before m_env. None of the paths below m_dir is created here, so each test
// decides what exists.
class Housekeeping : public ::testing::Test {
protected:
    TempDir m_dir;
    fs::path m_cache { m_dir / "cache" };
    fs::path m_outside { m_dir / "outside" };
    ScopedEnv m_env { "LUMVEXA_CACHE_DIR", m_cache.string() };
    ScopedEnv m_home { "HOME", (m_dir / "home").string() };
    // 100 days is beyond the longest age limit, the 30 days of "thumbs".
    int64_t m_old { wall_clock_now().seconds - 100 * 86400 };
};

TEST_F(Housekeeping, CleansOnlyItsOwnSubfoldersAndFollowsNoLink)
{
    for (auto const* name : { "thumbs/old.jpg", "compare/metrics/old.json", "previews/old.png", "automation-requests/old.json" })
        write_text(m_cache / name, "x"), set_mtime(m_cache / name, m_old);
    // These files carry a fresh time, so if they disappear it is not because of their age.
    for (auto const* name : { "pin-snapshots/p.png", "pin-sessions/p.json", "clipboard/c.png", "automation-requests/h.handoff.tmp" })
        write_text(m_cache / name, "x");
    // Both files lie directly in the cache folder, outside the named subfolders. notes.tmp even
    // has an extension the sweep looks for, and must still stay.
    write_text(m_cache / "instance.lock", "pid");
    write_text(m_cache / "notes.tmp", "not ours");
    write_text(m_outside / "old.jpg", "keep"), set_mtime(m_outside / "old.jpg", m_old);
    write_text(m_outside / "x.tmp", "keep");
    fs::create_directory_symlink(m_outside, m_cache / "thumbs/link");
    fs::create_directory_symlink(m_outside, m_cache / "previews/fresh-link");
    fs::create_directory_symlink(m_outside, m_cache / "pin-sessions/link");
    // A link is judged by its own time, not its target's. This one becomes old, while
    // previews/fresh-link keeps its creation time and must survive.
    set_mtime(m_cache / "thumbs/link", m_old);

    run_cache_housekeeping();

    EXPECT_FALSE(fs::exists(m_cache / "thumbs/old.jpg"));
    EXPECT_FALSE(fs::is_symlink(m_cache / "thumbs/link")); // an old link goes as a link
    EXPECT_TRUE(fs::is_symlink(m_cache / "previews/fresh-link"));
    EXPECT_FALSE(fs::exists(m_cache / "compare/metrics/old.json"));
    EXPECT_TRUE(fs::is_directory(m_cache / "compare/metrics"));
    EXPECT_FALSE(fs::exists(m_cache / "previews/old.png"));
    EXPECT_TRUE(fs::exists(m_cache / "automation-requests/old.json")); // no age limit there
    EXPECT_FALSE(fs::exists(m_cache / "automation-requests/h.handoff.tmp"));
    // symlink_status looks at the entry itself; plain fs::exists would follow a leftover link and
    // report a dangling one as absent.
    for (auto const name : ONE_RUN_SUBFOLDERS)
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_cache / name))) << name;
    EXPECT_TRUE(fs::exists(m_cache / "instance.lock"));
    EXPECT_TRUE(fs::exists(m_cache / "notes.tmp"));
    EXPECT_EQ(testing::read_text(m_outside / "old.jpg"), "keep");
    EXPECT_EQ(testing::read_text(m_outside / "x.tmp"), "keep");
}

TEST_F(Housekeeping, DoesNotEnterSubfoldersThatAreLinks)
{
    // Creating a symbolic link does not create the folder it goes in.
    fs::create_directories(m_cache);
    fs::create_directory_symlink(m_outside, m_cache / "thumbs");
    fs::create_directory_symlink(m_outside, m_cache / "clipboard");
    write_text(m_outside / "old.jpg", "keep"), set_mtime(m_outside / "old.jpg", m_old);
    write_text(m_outside / "y.partial", "keep");

    run_cache_housekeeping();

    // The two links end differently: pruning and sweeping refuse to open "thumbs" and leave the
    // link in place, while "clipboard" is a one-run folder, so the link itself is removed and its
    // target is untouched.
    EXPECT_TRUE(fs::is_symlink(m_cache / "thumbs"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_cache / "clipboard")));
    EXPECT_TRUE(fs::exists(m_outside / "old.jpg"));
    EXPECT_TRUE(fs::exists(m_outside / "y.partial"));
}

TEST_F(Housekeeping, RemovesNothingWhenTheCacheFolderIsTheHomeFolderOrAbove)
{
    auto const home = m_dir / "home";
    write_text(home / "thumbs/old.jpg", "mine"), set_mtime(home / "thumbs/old.jpg", m_old);
    write_text(home / "clipboard/photo.png", "mine");
    write_text(home / "automation-requests/draft.tmp", "mine");
    // The last spelling differs from the home folder as text and matches only once the path is
    // resolved. The inner ScopedEnv takes the place of the fixture's cache folder for one round.
    for (auto const& cache : { home, m_dir.path(), home / "." }) {
        ScopedEnv env("LUMVEXA_CACHE_DIR", cache.string());
        run_cache_housekeeping();
    }
    EXPECT_TRUE(fs::exists(home / "thumbs/old.jpg"));
    EXPECT_TRUE(fs::exists(home / "clipboard/photo.png"));
    EXPECT_TRUE(fs::exists(home / "automation-requests/draft.tmp"));
}

TEST_F(Housekeeping, CreatesNothingWhenTheCacheFolderIsMissing)
{
    // The fixture only names m_cache, so its existence afterwards would mean housekeeping had made
    // it.
    run_cache_housekeeping();
    EXPECT_FALSE(fs::exists(m_cache));
}

} // namespace
} // namespace lumvexa
