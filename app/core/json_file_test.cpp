/*
 * Runs the data file helpers against good, oversized, unreadable and non-regular entries in a
 * temporary folder. The first test checks which of them can be read at all; the second checks that
 * replacing an unusable one leaves the new text in its place and the old entry under ".bad".
 */
#include "core/json_file.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvexa {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

constexpr size_t LIMIT = 64;

// Looks at the first character only, which is enough to tell "[damaged" from the usable texts
// here.
bool is_object(std::string_view text) { return text.starts_with("{"); }

// Gives the type of the entry itself, not of a link's target, and 0 when nothing is there.
mode_t file_type(fs::path const& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

TEST(DataFile, ReadsOnlyBoundedRegularFilesWithoutBlocking)
{
    TempDir const dir;
    write_text(dir / "good.json", "{}");
    // Two braces and 64 blanks make 66 bytes: valid JSON, so only its size can rule it out.
    write_text(dir / "large.json", "{" + std::string(LIMIT, ' ') + "}");
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // Reading this device never reaches an end, so it has to be refused by its type.
    fs::create_symlink("/dev/zero", dir / "zero.json");
    fs::create_symlink("good.json", dir / "link.json");
    EXPECT_EQ(read_data_file(dir / "good.json", LIMIT), "{}");
    EXPECT_EQ(read_data_file(dir / "link.json", LIMIT), "{}");
    for (auto const* name : { "large.json", "fifo.json", "zero.json", "missing.json" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_data_file(dir / name, LIMIT), std::nullopt);
    }
}

TEST(DataFile, KeepsWhatCannotBeUsedAsideBeforeReplacingIt)
{
    TempDir const dir;
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> make;
        mode_t kept_type;
    };
    // kept_type is what must be found under ".bad". S_IFLNK shows that the link itself was moved,
    // not the device behind it.
    Case const cases[] = {
        { "damaged", [](fs::path const& p) { write_text(p, "[damaged"); }, S_IFREG },
        { "too large", [](fs::path const& p) { write_text(p, "{" + std::string(LIMIT, ' ') + "}"); }, S_IFREG },
        { "fifo", [](fs::path const& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, S_IFIFO },
        { "link to a device", [](fs::path const& p) { fs::create_symlink("/dev/zero", p); }, S_IFLNK },
        { "unreadable", [](fs::path const& p) { write_text(p, "{\"kept\": 1}"); fs::permissions(p, fs::perms::none); }, S_IFREG },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const file = dir / (std::string(c.name) + ".json");
        auto const kept = fs::path(file).concat(".bad");
        c.make(file);
        if (c.kept_type == S_IFREG && std::string_view(c.name) == "unreadable" && ::access(file.c_str(), R_OK) == 0)
            continue; // permissions do not bind this user
        ASSERT_TRUE(replace_json_file(file, "{\"new\": 1}", LIMIT, is_object));
        EXPECT_EQ(read_text(file), "{\"new\": 1}");
        EXPECT_EQ(file_type(kept), c.kept_type);
        if (c.kept_type == S_IFREG) {
            // The "unreadable" file was moved with its empty permissions, so reading it back needs
            // this first.
            fs::permissions(kept, fs::perms::owner_read);
            // The kept file must not hold the new text, which would mean that the old content was
            // lost.
            EXPECT_NE(read_text(kept), "{\"new\": 1}");
        }
    }

    // A usable file is replaced without a copy; a folder in its place is left and the write fails.
    auto const usable = dir / "usable.json";
    write_text(usable, "{\"old\": 1}");
    ASSERT_TRUE(replace_json_file(usable, "{}", LIMIT, is_object));
    EXPECT_FALSE(fs::exists(fs::path(usable).concat(".bad")));
    // The inner folder serves as a marker that the folder was neither emptied nor moved.
    fs::create_directories(dir / "folder.json/inner");
    EXPECT_FALSE(replace_json_file(dir / "folder.json", "{}", LIMIT, is_object));
    EXPECT_TRUE(fs::exists(dir / "folder.json/inner"));
}

} // namespace
} // namespace lumvexa
