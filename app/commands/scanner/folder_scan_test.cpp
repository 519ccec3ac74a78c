/*
 * Builds small folder trees on disk and checks which images the two scans list, in what order,
 * with which counts and with which errors. Most tests call scan_folder and scan_compare_folder
 * directly; some go through the dispatcher to cover argument checks and the JSON answer. Paths are
 * compared relative to the fixture's folder. Very deep trees are built by FolderChain, which moves
 * the process's working folder while it lives.
 */
#include "commands/scanner/folder_scan.h"

#include "command_interface/app.h"
#include "command_interface/dispatcher.h"
#include "commands/scanner/scanner_commands.h"
#include "core/file_descriptor.h"
#include "test_support/test_support.h"

#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace lumvexa {
namespace {

using testing::ScopedEnv;
using testing::set_mtime;
using testing::TempDir;
using testing::write_text;

using Names = std::vector<std::string>;

// Bookmarks of the scans' access checks go to a data folder of the test's own.
struct ScanFixture : ::testing::Test {
    TempDir data;
    ScopedEnv xdg { "XDG_DATA_HOME", data.path().string() };
    TempDir dir;

    // One byte of content is enough: these scans list a file without decoding it. Tests that sort
    // by size pass their own content.
    void image(std::string const& relative, std::string_view content = "x") const { write_text(dir / relative, content); }

    // Paths below `dir`, in answer order.
    Names relative(std::vector<ImageFileEntry> const& entries) const
    {
        Names names;
        // Cuts the folder's path and the slash after it, so it suits only scans that were given
        // `dir` without a trailing slash.
        for (auto const& entry : entries)
            names.push_back(entry.path.substr(dir.path().string().size() + 1));
        return names;
    }

    Result<Json> call(std::string_view command, Json args)
    {
        App app;
        // Starting from an error makes a command that never replies show up as a failure. The
        // reply writes into this local by reference, so it has to arrive before dispatch returns.
        Result<Json> answer = error("no answer");
        Reply reply([&](Result<Json> result) { answer = std::move(result); });
        EXPECT_TRUE(Dispatcher(scanner_commands()).dispatch(app, command, std::move(args), "main", reply));
        return answer;
    }
};

TEST_F(ScanFixture, NothingToListAnswersEmpty)
{
    image("file.png");
    fs::create_directory(dir / "empty");
    image("sub/inside.png");
    // The length 5 counts the NUL and "/sub". The scan has to notice the NUL itself, because the
    // system calls would stop there and list `dir`, which does hold images.
    fs::path const cut_short = dir.path().string() + std::string("\0/sub", 5); // would scan `dir` if cut at the NUL
    for (auto const& folder : { dir / "file.png", dir / "empty", cut_short }) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(scan_folder(folder, SortMode::Natural).value().empty());
        auto const result = scan_compare_folder(folder, "natural", true, 7).value();
        EXPECT_TRUE(result.images.empty());
        EXPECT_FALSE(result.truncated);
        EXPECT_EQ(result.total_seen, 0u);
        EXPECT_EQ(result.limit, 7u);
    }
}

TEST_F(ScanFixture, AFolderThatIsMissingOrCannotBeReadFailsWithItsReason)
{
    image("closed/a.png");
    image("file.png");
    // The link points to itself, so following it fails with ELOOP, which folder_error reports as
    // "scan_failed".
    fs::create_directory_symlink("loop", dir / "loop");
    struct Case {
        fs::path folder;
        char const* reason;
    };
    std::vector<Case> cases {
        { dir / "missing", "not_found: metadata: No such file or directory" },
        { dir / "file.png" / "sub", "scan_failed: metadata: Not a directory" },
        { dir / "loop", "scan_failed: metadata: " },
    };
    // Permissions do not bind the superuser.
    if (::geteuid() != 0) {
        // With only the execute bit, stat on the folder still works but listing it does not, so
        // the failure comes from the read_dir step and not from metadata.
        fs::permissions(dir / "closed", fs::perms::owner_exec);
        cases.push_back({ dir / "closed", "permission_denied: read_dir: " });
    }
    for (auto const& c : cases) {
        SCOPED_TRACE(c.folder);
        // A generic lambda, because the two scans and the command return different result types.
        auto const fails_with_reason = [&](auto const& result) { return !result && result.error().starts_with(c.reason); };
        EXPECT_TRUE(fails_with_reason(scan_folder(c.folder, SortMode::Natural)));
        EXPECT_TRUE(fails_with_reason(scan_compare_folder(c.folder, "natural", true, 7)));
        EXPECT_TRUE(fails_with_reason(call("scan_compare_folder", { { "folder", c.folder.string() }, { "sortMode", "natural" }, { "recursive", false } })));
    }
    // Gives the permissions back so that the temporary folder can be emptied and removed.
    fs::permissions(dir / "closed", fs::perms::owner_all);
}

TEST_F(ScanFixture, ScanFolderOrdersAndTies)
{
    image("img10.png", "1");
    image("img2.png", "22");
    image("B.png", "22");
    image("a.png", "1");
    image("notes.txt");
    image("sub/inside.png");
    for (auto const* name : { "img10.png", "img2.png", "B.png", "a.png" })
        set_mtime(dir / name, 5000);
    // One file is newer than the rest, and the three equal times leave the order among those to
    // the tie rule.
    set_mtime(dir / "img10.png", 6000);

    // Capital B comes before small a in this order, unlike in scan_compare_folder, which compares
    // lower-cased paths. Numbers count as numbers, so 2 comes before 10.
    EXPECT_EQ(relative(scan_folder(dir.path(), SortMode::Natural).value()), (Names { "B.png", "a.png", "img2.png", "img10.png" }));
    // By plain name the digits compare one by one: '1' is below '2', so img10 comes before img2.
    EXPECT_EQ(relative(scan_folder(dir.path(), SortMode::Name).value()), (Names { "B.png", "a.png", "img10.png", "img2.png" }));
    // Equal times and sizes keep the natural order.
    EXPECT_EQ(relative(scan_folder(dir.path(), SortMode::Modified).value()), (Names { "img10.png", "B.png", "a.png", "img2.png" }));
    // Largest first: the two files of two bytes, then the two of one byte, each pair in natural
    // order.
    EXPECT_EQ(relative(scan_folder(dir.path(), SortMode::Size).value()), (Names { "B.png", "img2.png", "a.png", "img10.png" }));
}

TEST_F(ScanFixture, EntryFields)
{
    TempDir elsewhere;
    write_text(elsewhere / "target.jpg", "12345");
    // Seconds and nanoseconds are set apart, so the expected text 1700000000000000042 shows that
    // the last digits survive. A double could not hold that number exactly.
    set_mtime(elsewhere / "target.jpg", 1700000000, 42);
    fs::create_symlink(elsewhere / "target.jpg", dir / "pic.jpg");
    fs::create_symlink("missing.jpg", dir / "dangling.jpg");
    image("old.png");
    set_mtime(dir / "old.png", -100);
    image("\xff.png");

    auto const entries = scan_folder(dir.path(), SortMode::Natural).value();
    // The dangling link and the file whose name is not valid UTF-8 are both absent, without
    // failing the scan.
    ASSERT_EQ(relative(entries), (Names { "old.png", "pic.jpg" }));
    // A time before 1970 is reported as zero, not as a negative number.
    EXPECT_EQ(entries[0].modified_unix_nanos, "0");
    EXPECT_FALSE(entries[0].is_symlink);
    EXPECT_FALSE(entries[0].symlink_target_path);

    auto const& link = entries[1];
    EXPECT_EQ(link.filename, "pic.jpg");
    // Size and time are those of the link's target, while path and filename stay those of the
    // link.
    EXPECT_EQ(link.file_size, 5u);
    EXPECT_EQ(link.modified_unix_nanos, "1700000000000000042");
    EXPECT_TRUE(link.is_symlink);
    EXPECT_EQ(link.symlink_target_path, (elsewhere / "target.jpg").string());
    // Only the beginning is compared: link path, target path, size and time. What follows the last
    // colon is left open.
    EXPECT_TRUE(link.content_signature.starts_with("file-id-v2:" + link.path + ":" + (elsewhere / "target.jpg").string() + ":5:1700000000000000042:"));

    auto const json = to_json(link);
    Names keys;
    for (auto const& [key, value] : json.items())
        keys.push_back(key);
    // Sorted first, so that the test fixes the set of keys and not their order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (Names { "content_signature", "file_size", "filename", "is_symlink", "modified", "modified_unix_nanos", "path", "symlink_target_path" }));
}

TEST_F(ScanFixture, PathsBeginWithTheFolderAsGiven)
{
    image("real/a.png");
    fs::create_directory_symlink(dir / "real", dir / "via-link");
    // The trailing slash must not be doubled when names are joined on, and the link must not be
    // replaced by the folder it leads to.
    auto const given = (dir / "via-link").string() + "/";
    auto const entries = scan_folder(given, SortMode::Natural).value();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, given + "a.png");
    auto const compared = scan_compare_folder(given, "natural", true, 10).value();
    ASSERT_EQ(compared.images.size(), 1u);
    EXPECT_EQ(compared.images[0].path, given + "a.png");
}

TEST_F(ScanFixture, WalkOrderLinksHiddenFoldersAndLoops)
{
    image("b.png");
    image("A/z.png");
    image("a.png");
    image("C/deep/d.png");
    image(".cache/hidden.png");
    image("cache/shown.png");
    fs::create_directory_symlink(dir / "A", dir / "0-link-to-A");
    fs::create_directory_symlink(dir.path(), dir / "C" / "loop");
    // '-' sorts before letters, so only the rule that links to folders come last lets deep be
    // reached as C/deep first.
    fs::create_directory_symlink(dir / "C" / "deep", dir / "-link-to-deep");

    // Walk order: lower-case names with real folders in place, links to folders last; a folder
    // reached twice is walked once, under the first path.
    auto const walked = scan_compare_folder(dir.path(), "modified", true, 100).value();
    // The modification times depend on how fast the files were written, so the answer is put in a
    // fixed order before comparing.
    Names seen = relative(walked.images);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Names { "A/z.png", "C/deep/d.png", "a.png", "b.png", "cache/shown.png" }));
    EXPECT_EQ(walked.total_seen, 5u);
    EXPECT_EQ(walked.unlisted, 0u);
    EXPECT_FALSE(walked.truncated);

    // The limit keeps the first images of the walk order, then sorts them.
    auto const cut = scan_compare_folder(dir.path(), "name", true, 3).value();
    // The walk meets A/z.png, a.png and b.png first and keeps those. Sorting by lower-cased path
    // then puts a.png ahead of a/z.png, since '.' is below '/'.
    EXPECT_EQ(relative(cut.images), (Names { "a.png", "A/z.png", "b.png" }));
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.total_seen, 5u);
    EXPECT_EQ(cut.limit, 3u);

    // A limit of zero keeps nothing, yet the walk still runs and reports the images as cut off.
    auto const none = scan_compare_folder(dir.path(), "name", true, 0).value();
    EXPECT_TRUE(none.images.empty());
    EXPECT_TRUE(none.truncated);

    auto const flat = scan_compare_folder(dir.path(), "natural", false, 100).value();
    EXPECT_EQ(relative(flat.images), (Names { "a.png", "b.png" }));
    EXPECT_EQ(flat.total_seen, 2u);
}

// A chain of `depth` folders named `name` below `top`, made and removed one level at a time from
// the working folder, which is the chain's last folder meanwhile: its paths may outgrow PATH_MAX,
// which no call taking a whole path gets through.
class FolderChain {
public:
    // The starting folder is opened before the first chdir, as the destructor needs it to get
    // back. The body uses m_name because `name` has been moved from by then.
    FolderChain(fs::path const& top, std::string name, int depth)
        : m_start(::open(".", O_RDONLY | O_DIRECTORY))
        , m_name(std::move(name))
        , m_depth(depth)
    {
        EXPECT_EQ(::chdir(top.c_str()), 0);
        for (int level = 0; level < depth; ++level)
            EXPECT_TRUE(::mkdirat(AT_FDCWD, m_name.c_str(), 0700) == 0 && ::chdir(m_name.c_str()) == 0) << level;
    }
    // Works from the bottom up, since a folder must be empty to be removed. It relies on the
    // working folder still being the chain's last one, so nothing may change it in between.
    ~FolderChain()
    {
        for (auto const& name : m_images)
            EXPECT_EQ(::unlink(name.c_str()), 0);
        for (int level = 0; level < m_depth; ++level)
            EXPECT_TRUE(::chdir("..") == 0 && ::unlinkat(AT_FDCWD, m_name.c_str(), AT_REMOVEDIR) == 0) << level;
        EXPECT_EQ(::fchdir(m_start.get()), 0);
    }
    // A copy would remove the same folders a second time, from the wrong working folder.
    FolderChain(FolderChain const&) = delete;
    FolderChain& operator=(FolderChain const&) = delete;

    // An image file in the chain's last folder, removed with the chain.
    void image(char const* name) const
    {
        write_text(name, "x");
        m_images.push_back(name);
    }

private:
    FileDescriptor m_start;
    std::string m_name;
    int m_depth;
    // Mutable because the tests hold their chains as const and still add images to them.
    mutable std::vector<std::string> m_images;
};

TEST_F(ScanFixture, AChainOfTwentyThousandFoldersIsWalkedToTheEnd)
{
    // Removing a folder may cost milliseconds on a disk: the chain lives in memory where it can.
    std::error_code failed;
    TempDir const top(fs::is_directory("/dev/shm", failed) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path());
    write_text(top / "top.png", "x");
    // Declared after `top`, so the chain is taken down and the working folder restored before
    // `top` is removed.
    FolderChain const chain(top.path(), "d", 20000);
    chain.image("bottom.png");
    // The depth tests two things in the walk: it keeps its own stack, and it closes a folder's
    // listing once the last subfolder has been opened. Otherwise 20000 levels could exhaust the
    // thread's stack or the open descriptors.
    auto const walked = scan_compare_folder(top.path(), "natural", true, 5000).value();
    // The image at the bottom is found, but its path is too long for anything to open it.
    ASSERT_EQ(walked.images.size(), 1u);
    EXPECT_EQ(walked.images[0].path, (top / "top.png").string());
    EXPECT_EQ(walked.total_seen, 2u);
    EXPECT_EQ(walked.unlisted, 1u);
    EXPECT_FALSE(walked.truncated);
}

TEST_F(ScanFixture, ImagesWithPathsBeyondPathMaxAreCountedAndTakeNoPlace)
{
    image("near.png");
    // Seventeen folders of 255 characters: the image below them has a path of over 4096 bytes.
    FolderChain const chain(dir.path(), std::string(255, 'a'), 17);
    chain.image("far.png");
    // The far image comes first in walk order; the near one still gets the one place.
    auto const walked = scan_compare_folder(dir.path(), "natural", true, 1).value();
    EXPECT_EQ(relative(walked.images), (Names { "near.png" }));
    EXPECT_EQ(walked.total_seen, 2u);
    EXPECT_EQ(walked.unlisted, 1u);
    // The length check comes before the limit check, so the far image neither uses up the limit
    // nor counts as cut off by it.
    EXPECT_FALSE(walked.truncated);
}

TEST_F(ScanFixture, RelativeOrders)
{
    image("sub/x.jpg");
    image("sub2/a.jpg");
    image("img10.jpg");
    image("img2.jpg");
    image("B.png");
    image("a.png");
    // By name, "sub/x.jpg" precedes "sub2/a.jpg" because '/' is below '2'. The natural order below
    // puts these two the other way round.
    EXPECT_EQ(relative(scan_compare_folder(dir.path(), "name", true, 100).value().images),
        (Names { "a.png", "B.png", "img10.jpg", "img2.jpg", "sub/x.jpg", "sub2/a.jpg" }));
    // "Name" with a capital is not the mode "name"; like the empty text, it falls back to natural
    // order.
    for (auto const* mode : { "natural", "Name", "" }) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(relative(scan_compare_folder(dir.path(), mode, true, 100).value().images),
            (Names { "a.png", "B.png", "img2.jpg", "img10.jpg", "sub2/a.jpg", "sub/x.jpg" }));
    }
}

TEST_F(ScanFixture, CompareFolderTiesKeepWalkOrder)
{
    // Written in the order c, a, b, so an answer in creation order would be noticed.
    image("c.png", "1");
    image("a.png", "1");
    image("b.png", "1");
    image("img007.jpg");
    image("img7.jpg");
    EXPECT_EQ(relative(scan_compare_folder(dir.path(), "size", false, 100).value().images), (Names { "a.png", "b.png", "c.png", "img007.jpg", "img7.jpg" }));
    // img007 and img7 hold the same number; they stay in walk order, where '0' comes before '7'.
    EXPECT_EQ(relative(scan_compare_folder(dir.path(), "natural", false, 100).value().images), (Names { "a.png", "b.png", "c.png", "img007.jpg", "img7.jpg" }));
}

TEST_F(ScanFixture, CompareFolderArguments)
{
    image("a.png");
    auto const folder = dir.path().string();
    // A missing limit and a null one both mean the default of 5000.
    for (auto const& args : { Json { { "folder", folder }, { "sortMode", "natural" }, { "recursive", true } },
             Json { { "folder", folder }, { "sortMode", "natural" }, { "recursive", true }, { "limit", nullptr } } }) {
        auto const answer = call("scan_compare_folder", args);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ((*answer)["limit"], 5000);
        EXPECT_EQ((*answer)["total_seen"], 1);
        EXPECT_EQ((*answer)["truncated"], false);
        EXPECT_EQ((*answer)["unlisted"], 0);
    }
    struct Case {
        Json limit;
        char const* error;
    };
    Case const refused[] = {
        { -1, "invalid args `limit` for command `scan_compare_folder`: invalid value: integer `-1`, expected u64" },
        { 1.5, "invalid args `limit` for command `scan_compare_folder`: invalid type: floating point `1.5`, expected u64" },
        { "5", "invalid args `limit` for command `scan_compare_folder`: invalid type: string \"5\", expected u64" },
    };
    for (auto const& [limit, text] : refused) {
        auto const answer = call("scan_compare_folder", { { "folder", folder }, { "sortMode", "natural" }, { "recursive", true }, { "limit", limit } });
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), text);
    }
    // Unlike limit, recursive has no default, and leaving it out is refused by name.
    EXPECT_EQ(call("scan_compare_folder", { { "folder", folder }, { "sortMode", "natural" } }).error(), "command scan_compare_folder missing required key recursive");

    auto const listed = call("scan_folder", { { "folder", folder }, { "sortMode", "natural" } });
    ASSERT_TRUE(listed);
    // scan_folder answers with a bare array of entries, without the counts that
    // scan_compare_folder wraps around its list.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0]["filename"], "a.png");
}

} // namespace
} // namespace lumvexa
