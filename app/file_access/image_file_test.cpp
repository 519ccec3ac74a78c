/*
 * Tests the name rules on bare strings, then the whole probe on real files, links, folders and a
 * FIFO in a temporary folder. One table drives both the path form and the folder-relative form,
 * which must give the same answer for each plain entry. The last two tests look inside an accepted
 * probe to see which fields a plain file and a link fill.
 */
#include "file_access/image_file.h"

#include "test_support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace lumvexa {
namespace {

using testing::TempDir;
using testing::write_text;

TEST(ImageFileProbe, NameRules)
{
    struct Case {
        char const* name;
        bool accepted;
    };
    // Several rows come in pairs that mark where a rule stops. "report.tmp.jpg" passes because
    // ".tmp" counts only at the very end, and "~cover.png" and "$~cover.png" pass because "~$"
    // must stand first, in that order. "photo.jpg " fails because the space belongs to the
    // extension.
    Case const cases[] = {
        { "Photo.JPG", true },
        { "scan.Tiff", true },
        { "IMG_0001.HEIC", true },
        { "icon.ico", true },
        { "a.jpeg", true },
        { "a.gif", true },
        { "a.bmp", true },
        { "a.tif", true },
        { "a.webp", true },
        { "a.heif", true },
        { "a.PnG", true },
        { "photo.jpg.part", false },
        { "Photo.JPG.TMP", false },
        { "clip.png.crdownload", false },
        { "clip.png.download", false },
        { "old.jpeg.temp", false },
        { "copy.png.bak", false },
        { "copy.png.BAK", false },
        { "report.tmp.jpg", true },
        { "~$cover.png", false },
        { "~$COVER.PNG", false },
        { "~cover.png", true },
        { "$~cover.png", true },
        { ".hidden.png", false },
        { ".png", false },
        { "jpg", false },
        { "photo.", false },
        { "photo.jpg.zip", false },
        { "photo.avif", false },
        { "photo.jfif", false },
        { "photo.jpg ", false },
        { "", false },
        { "\xff\xfe.png", false },
        { "caf\xc3\xa9.png", true },
        { "\xe2\x84\xaa.jpg", true },  // the Kelvin sign is only the name's first letter here
        { "a.\xe2\x84\xaaPG", false }, // "KPG" is no extension
    };
    for (auto const& [name, accepted] : cases) {
        // Names the row in a failure message, which would otherwise show just the two differing
        // booleans.
        SCOPED_TRACE(name);
        EXPECT_EQ(has_supported_image_name(name), accepted);
    }
}

TEST(ImageFileProbe, FilesOnDisk)
{
    TempDir dir;
    write_text(dir / "Photo.JPG", "x");
    write_text(dir / "report.tmp.jpg", "x");
    write_text(dir / "empty.png", "");
    write_text(dir / "Photo.JPG.TMP", "x");
    write_text(dir / "~$cover.png", "x");
    write_text(dir / "~cover.png", "x");
    write_text(dir / ".hidden.png", "x");
    write_text(dir / "notes.txt", "x");
    // A folder with an image name passes the name rules, so the check for a regular file has to
    // refuse it; the link to it below fails the same way, after being followed.
    fs::create_directory(dir / "album.jpg");
    fs::create_directory_symlink(dir / "album.jpg", dir / "folder-link.jpg");
    write_text(dir / "data.bin", "content");
    // The name rules apply to the link, not to its target: "shot.png" is accepted although it
    // leads to "data.bin", while "shot.tmp" is refused although it leads to a good photo.
    fs::create_symlink("data.bin", dir / "shot.png");
    fs::create_symlink("Photo.JPG", dir / "shot.tmp");
    fs::create_symlink("missing.png", dir / "dangling.png");
    // A link to itself makes stat fail, so the probe returns nothing instead of looping.
    fs::create_symlink("loop.png", dir / "loop.png");
    ::mkfifo((dir / "pipe.png").c_str(), 0600);
    // The byte 0xff cannot occur in valid UTF-8, so the name is refused before the file is looked
    // at.
    std::string const invalid_name = "\xff.png";
    write_text(dir / invalid_name, "x");

    struct Case {
        std::string path;
        bool accepted;
    };
    // The row with the NUL needs the explicit length 6, or the string would end at its first byte.
    // A C call would stop at that NUL and see the acceptable "Photo.JPG", so the probe must refuse
    // the path itself.
    Case const cases[] = {
        { (dir / "Photo.JPG").string(), true },
        { (dir / "report.tmp.jpg").string(), true },
        { (dir / "~cover.png").string(), true },
        { (dir / "shot.png").string(), true },
        { (dir / "empty.png").string(), false },
        { (dir / "Photo.JPG.TMP").string(), false },
        { (dir / "~$cover.png").string(), false },
        { (dir / ".hidden.png").string(), false },
        { (dir / "notes.txt").string(), false },
        { (dir / "album.jpg").string(), false },
        { (dir / "folder-link.jpg").string(), false },
        { (dir / "shot.tmp").string(), false },
        { (dir / "dangling.png").string(), false },
        { (dir / "loop.png").string(), false },
        { (dir / "pipe.png").string(), false },
        { (dir / "nothing.png").string(), false },
        { (dir / invalid_name).string(), false },
        { (dir / "Photo.JPG").string() + "/", false },
        { (dir / "Photo.JPG").string() + "/..", false },
        { (dir / "Photo.JPG").string() + std::string("\0x.png", 6), false },
        { "/", false },
        { "", false },
    };
    int const dir_fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    for (auto const& [path, accepted] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(probe_image_file(path).has_value(), accepted);
        // The folder-relative form agrees for every plain entry name.
        fs::path const as_path(path);
        // The folder-relative form takes one entry name as a C string, so paths with a NUL or
        // another parent are left out. "Photo.JPG/" is among them, because its parent is
        // "Photo.JPG" and not the folder.
        if (as_path.parent_path() == dir.path() && path.find('\0') == std::string::npos && !as_path.filename().empty()) {
            EXPECT_EQ(probe_image_file_at(dir_fd, as_path.filename().c_str()).has_value(), accepted);
        }
    }
    ::close(dir_fd);
}

TEST(ImageFileProbe, EmptyFileBecomesAcceptedOnceItHasContent)
{
    TempDir dir;
    write_text(dir / "empty.png", "");
    EXPECT_FALSE(probe_image_file(dir / "empty.png"));
    write_text(dir / "empty.png", "1");
    auto const probe = probe_image_file(dir / "empty.png");
    // Stops the test here when there is no probe, since the lines below dereference it.
    ASSERT_TRUE(probe);
    EXPECT_FALSE(probe->is_symlink);
    EXPECT_FALSE(probe->link_metadata);
    EXPECT_FALSE(probe->symlink_target);
    EXPECT_EQ(probe->metadata.st_size, 1);
}

TEST(ImageFileProbe, LinkIsJudgedByItsTargetAndKeepsTheStoredText)
{
    TempDir dir;
    // The target does not exist yet, so following the link fails. Writing the target later changes
    // the answer without touching the link.
    fs::create_symlink("missing.png", dir / "a.png");
    EXPECT_FALSE(probe_image_file(dir / "a.png"));

    write_text(dir / "missing.png", "12345");
    auto const probe = probe_image_file(dir / "a.png");
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->is_symlink);
    ASSERT_TRUE(probe->symlink_target);
    // The stored text is returned as it is, not joined to the link's folder.
    EXPECT_EQ(*probe->symlink_target, "missing.png");
    // 5 is the size of the target's content; the link's own size would be 11, the length of
    // "missing.png".
    EXPECT_EQ(probe->metadata.st_size, 5);
    ASSERT_TRUE(probe->link_metadata);
    EXPECT_TRUE(S_ISLNK(probe->link_metadata->st_mode));

    // Relative paths are taken against the current folder.
    auto const previous = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the temporary
    // folder goes away and other tests run.
    fs::current_path(dir.path());
    EXPECT_TRUE(probe_image_file("a.png"));
    EXPECT_TRUE(probe_image_file("./missing.png"));
    fs::current_path(previous);
}

} // namespace
} // namespace lumvexa
