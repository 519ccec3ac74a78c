/*
 * Checks the exact sentence for each obstacle on real files, folders, links and a FIFO in a
 * temporary folder. The first test runs a table through both functions; the second takes
 * permissions away and expects the "not readable" sentences.
 */
#include "file_access/path_problem.h"

#include "test_support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvexa {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

TEST(PathProblem, NamesWhatKeepsAPathFromBeingTheFolderOrImageItShouldBe)
{
    TempDir dir;
    auto const at = [&](std::string_view name) { return (dir / name).string(); };
    fs::create_directories(dir / "album");
    fs::create_directories(dir / "folder.jpg");
    write_text(dir / "a.png", "1");
    write_text(dir / "zero.jpg", "");
    write_text(dir / "notes.txt", "1");
    write_text(dir / ".hidden.png", "1");
    // The target is never created, and since links are followed the link itself reads as not
    // found.
    fs::create_symlink(dir / "gone", dir / "dangling.png");
    fs::create_symlink(dir / "a.png", dir / "link.png");
    // The checks use stat and access and never open the FIFO, so no writer is needed to keep the
    // test from blocking.
    ASSERT_EQ(::mkfifo(at("fifo.png").c_str(), 0600), 0);
    // `folder` selects the function to call, so the same "a.png" can be a good image in one row
    // and "Not a folder" in another.
    struct Case {
        std::string path;
        bool folder;
        std::optional<std::string> problem;
    };
    for (auto const& [path, folder, problem] : std::vector<Case> {
             { at("album"), true, std::nullopt },
             { at("a.png"), false, std::nullopt },
             { at("link.png"), false, std::nullopt },
             { at("gone"), true, "Folder not found: " + at("gone") },
             { at("gone.png"), false, "Image not found: " + at("gone.png") },
             { at("dangling.png"), false, "Image not found: " + at("dangling.png") },
             { at("a.png") + "/inside", true, "Folder not found: " + at("a.png") + "/inside" },
             { at("a.png") + std::string("\0", 1), false, "Image not found: " + at("a.png") + std::string("\0", 1) },
             { at("a.png"), true, "Not a folder: " + at("a.png") },
             { at("folder.jpg"), false, "Not a regular file: " + at("folder.jpg") },
             { at("fifo.png"), false, "Not a regular file: " + at("fifo.png") },
             { at("zero.jpg"), false, "Unsupported image file: " + at("zero.jpg") },
             { at("notes.txt"), false, "Unsupported image file: " + at("notes.txt") },
             { at(".hidden.png"), false, "Unsupported image file: " + at(".hidden.png") },
         })
        EXPECT_EQ(folder ? folder_path_problem(path) : image_path_problem(path), problem) << path << (folder ? " as a folder" : " as an image");
}

TEST(PathProblem, NamesAPathItMayNotRead)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    auto const at = [&](std::string_view name) { return (dir / name).string(); };
    fs::create_directories(dir / "locked/inner");
    write_text(dir / "secret.png", "1");
    fs::permissions(dir / "secret.png", fs::perms::none);
    // Closed only after the inner folder exists, as nothing could be created in it afterwards.
    // stat still works on "locked" itself, so access refuses it; for "locked/inner" stat already
    // fails with EACCES. Both ways must give the same sentence.
    fs::permissions(dir / "locked", fs::perms::none);
    EXPECT_EQ(image_path_problem(at("secret.png")), "Image not readable: " + at("secret.png"));
    EXPECT_EQ(folder_path_problem(at("locked")), "Folder not readable: " + at("locked"));
    EXPECT_EQ(folder_path_problem(at("locked/inner")), "Folder not readable: " + at("locked/inner"));
    EXPECT_EQ(image_path_problem(at("locked/inner/a.png")), "Image not readable: " + at("locked/inner/a.png"));
    // Without this, the contents of "locked" could not be deleted. "secret.png" can stay as it is,
    // because deleting a file needs permission on its folder, not on the file.
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

} // namespace
} // namespace lumvexa
