/*
 * Checks get_file_identity on plain files, links and a missing path, and compares its signature
 * with the one compute_file_signature gives. The second test sets it against a scan entry for the
 * same link, since the two name the link's target in different forms.
 */
#include "commands/metadata/metadata_commands.h"

#include "commands/scanner/folder_scan.h"
#include "file_access/file_signature.h"
#include "test_support/run_command.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::set_mtime;
using testing::TempDir;
using testing::write_text;

TEST(FileIdentity, AnswersFromMetadataOnly)
{
    TempDir dir;
    // Text under a .jpg name is accepted, as the command does not decode the picture; its 17
    // characters are the size expected below.
    write_text(dir / "x.jpg", "not really a jpeg");
    // A fixed time makes the answer predictable: 1700000000 seconds and 0 nanoseconds become
    // 1700000000 followed by nine zeros.
    set_mtime(dir / "x.jpg", 1700000000, 0);
    std::filesystem::create_symlink(dir / "x.jpg", dir / "l.jpg");
    auto const plain = testing::run_command("get_file_identity", { { "path", (dir / "x.jpg").string() } });
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ((*plain)["file_size"], 17);
    EXPECT_EQ((*plain)["modified_unix_nanos"], "1700000000000000000");
    EXPECT_EQ((*plain)["is_symlink"], false);
    EXPECT_TRUE((*plain)["symlink_target_path"].is_null());
    auto const link = testing::run_command("get_file_identity", { { "path", (dir / "l.jpg").string() } });
    ASSERT_TRUE(link);
    EXPECT_EQ((*link)["is_symlink"], true);
    EXPECT_EQ((*link)["symlink_target_path"], (dir / "x.jpg").string());
    EXPECT_EQ((*link)["content_signature"], compute_file_signature(dir / "l.jpg"));
    EXPECT_EQ(testing::run_command("get_file_identity", { { "path", (dir / "y.jpg").string() } }).error(), "Unsupported image file");
}

TEST(FileIdentity, NamesTheCanonicalLinkTargetWhereAScanEntryKeepsTheStoredText)
{
    TempDir dir;
    write_text(dir / "a:b.png", "12345");
    std::filesystem::create_directory(dir / "other");
    // The relative target is resolved from the link's own folder, "other", so the identity names
    // a:b.png in the folder above, while the scan entry keeps "../a:b.png" as stored.
    std::filesystem::create_symlink("../a:b.png", dir / "other" / "link.png");

    std::string const link = (dir / "other" / "link.png").string();
    auto const identity = testing::run_command("get_file_identity", { { "path", link } });
    ASSERT_TRUE(identity) << identity.error();
    EXPECT_EQ((*identity)["symlink_target_path"], (dir / "a:b.png").string());
    EXPECT_EQ((*identity)["content_signature"], compute_file_signature(link));
    auto const entry = build_image_file_entry(link).value();
    EXPECT_EQ(entry.symlink_target_path, "../a:b.png");
    EXPECT_EQ(entry.content_signature, compute_file_signature(link));
}

} // namespace
} // namespace lumvexa
