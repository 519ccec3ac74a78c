/*
 * Runs the folder scan against real temporary directories and compares the outcome with a short
 * text form of each entry. The cases cover order, links, hidden and empty files, names that are
 * not UTF-8, and the error texts. The fixture gives every test its own folder to scan and a
 * separate data directory.
 */
#include "commands/scanner/folder_tree.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace lumvexa {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

struct TreeFixture : ::testing::Test {
    TempDir data;
    // Must stay below `data`: members are initialised in order of declaration, and this one reads
    // its path.
    ScopedEnv xdg { "XDG_DATA_HOME", data.path().string() };
    TempDir dir;

    // Writes one line per entry, such as "folder with-image +" or "file a.jpg 3". A size of zero
    // is left out, which is why folders show none.
    std::vector<std::string> listing(fs::path const& folder)
    {
        auto const entries = scan_tree_children(folder);
        EXPECT_TRUE(entries) << entries.error();
        std::vector<std::string> lines;
        for (auto const& entry : entries.value())
            lines.push_back((entry.type == TreeEntry::Type::Folder ? "folder " : "file ") + entry.name + (entry.has_images ? " +" : "") + (entry.file_size ? " " + std::to_string(entry.file_size) : ""));
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(TreeFixture, FoldersFirstThenImagesInLowerCaseOrder)
{
    // The image lies two levels down, so "b" is expected without the plus sign: only direct
    // children count.
    write_text(dir / "b" / "deep" / "x.png", "1");
    fs::create_directories(dir / "A");
    write_text(dir / "Z.png", "12");
    write_text(dir / "a.jpg", "123");
    write_text(dir / "notes.txt", "x");
    // An empty file has an image extension but is expected to be missing from the listing.
    write_text(dir / "e.png", "");
    // Plain text order applies here, not natural order: img10 comes before img2 because '1' is
    // less than '2'.
    write_text(dir / "img10.png", "1");
    write_text(dir / "img2.png", "1");
    write_text(dir / "zebra.png", "1");
    // Lower-casing gives a name that still starts with byte 0xC3, above every ASCII letter, so it
    // comes last.
    write_text(dir / "\xc3\x84rger.png", "1");
    write_text(dir / "with-image" / "many.txt", "x");
    write_text(dir / "with-image" / "one.png", "1");
    // Neither a hidden image nor a name ending in ".part" marks the folder as holding images.
    write_text(dir / "hidden-only" / ".hidden.png", "1");
    write_text(dir / "hidden-only" / "photo.jpg.part", "1");
    write_text(dir / ".git" / "HEAD", "x");
    fs::create_directory_symlink(dir / "with-image", dir / "link-to-folder");
    // Listed under the link's own name, but with the target's size of 3.
    fs::create_symlink(dir / "a.jpg", dir / "pic.png");
    fs::create_symlink("missing.png", dir / "dangling.png");

    EXPECT_EQ(listing(dir.path()), (Lines {
                                       "folder .git",
                                       "folder A",
                                       "folder b",
                                       "folder hidden-only",
                                       "folder link-to-folder +",
                                       "folder with-image +",
                                       "file a.jpg 3",
                                       "file img10.png 1",
                                       "file img2.png 1",
                                       "file pic.png 3",
                                       "file Z.png 2",
                                       "file zebra.png 1",
                                       "file \xc3\x84rger.png 1",
                                   }));
}

TEST_F(TreeFixture, PathsAndNames)
{
    write_text(dir / "a.png", "1");
    // The byte 0xFF is never valid in UTF-8; name and path are both expected to show U+FFFD (EF BF
    // BD) in its place.
    fs::create_directories(dir / "sub\xff");
    // The trailing slash must not produce a double slash in the joined paths.
    auto const entries = scan_tree_children(dir.path().string() + "/").value();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "sub\xef\xbf\xbd");
    EXPECT_EQ(entries[0].path, dir.path().string() + "/sub\xef\xbf\xbd");
    EXPECT_EQ(entries[1].path, dir.path().string() + "/a.png");
    auto const json = to_json(entries[1]);
    EXPECT_EQ(json["entry_type"], "file");
    EXPECT_EQ(json["has_images"], false);
    EXPECT_EQ(to_json(entries[0])["entry_type"], "folder");
}

TEST_F(TreeFixture, SameNameInTwoCasesKeepsListingOrder)
{
    write_text(dir / "a.png", "1");
    // Both names have the key "a.png". Which one the directory returns first is not predictable,
    // so the test only checks that both are kept. It needs a case-sensitive file system.
    write_text(dir / "A.png", "1");
    auto const entries = scan_tree_children(dir.path()).value();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].name, entries[1].name);
}

TEST_F(TreeFixture, Errors)
{
    write_text(dir / "file.png", "1");
    EXPECT_EQ(scan_tree_children(dir / "file.png").error(), "Not a directory");
    EXPECT_TRUE(scan_tree_children(dir / "missing").error().starts_with("not_found: metadata: No such file or directory (os error 2)"));
    EXPECT_TRUE(scan_tree_children(dir / "file.png" / "x").error().starts_with("scan_failed: metadata: "));
    // The explicit length of 2 keeps the NUL byte, at which a plain literal would end.
    EXPECT_EQ(scan_tree_children(dir.path().string() + std::string("\0x", 2)).error(), "scan_failed: metadata: Invalid argument (os error 22)");
    fs::create_directories(dir / "closed");
    EXPECT_TRUE(listing(dir / "closed").empty());
    // Root can read the folder whatever its mode, so the check would fail for that user.
    if (::geteuid() != 0) {
        // Without the read bit stat still succeeds but opening the directory fails, hence
        // "read_dir" in the error.
        fs::permissions(dir / "closed", fs::perms::owner_exec);
        EXPECT_TRUE(scan_tree_children(dir / "closed").error().starts_with("permission_denied: read_dir: "));
    }
}

} // namespace
} // namespace lumvexa
