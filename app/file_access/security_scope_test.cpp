/*
 * Exercises the bookmark store at two levels: its text form alone, by writing and reading strings,
 * and recording and starting access against real temporary folders. The tests that use the store
 * file point XDG_DATA_HOME at a folder of their own first, so they read back only what they put
 * there. Starting access has no visible effect, so the tests plant bookmarks that cannot be
 * decoded or resolved and tell from success or failure which entry was picked. Keys already
 * started are remembered by the process, which makes the order of calls within a test matter.
 */
#include "file_access/security_scope.h"

#include "core/base64.h"
#include "core/files.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumvexa {
namespace {

using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// A data folder of its own for each test.
struct StoreFixture {
    // Must be declared before `xdg`, whose initializer reads this folder's path; members are also
    // destroyed in reverse, so the folder outlasts the variable.
    TempDir data;
    ScopedEnv xdg { "XDG_DATA_HOME", data.path().string() };
    fs::path file() const { return data / "lumvexa" / SECURITY_SCOPE_STORE_FILE; }
    void write(SecurityScopeStore const& store) const { write_text(file(), serialize_security_scope_store(store)); }
};

TEST(SecurityScope, StoreFileFormat)
{
    SecurityScopeStore store;
    EXPECT_EQ(serialize_security_scope_store(store), "{\n  \"bookmarks\": {}\n}");
    store.bookmarks["/b"] = "Lw==";
    store.bookmarks["/a/\xc3\xa9"] = "YQ==";
    store.bookmarks["/Z"] = "Wg==";
    EXPECT_EQ(serialize_security_scope_store(store),
        "{\n  \"bookmarks\": {\n    \"/Z\": \"Wg==\",\n    \"/a/\xc3\xa9\": \"YQ==\",\n    \"/b\": \"Lw==\"\n  }\n}");
    EXPECT_EQ(parse_security_scope_store(serialize_security_scope_store(store)).value().bookmarks, store.bookmarks);
}

TEST(SecurityScope, TolerantReading)
{
    struct Case {
        std::string_view text;
        size_t entries;
    };
    // Unknown members and trailing white space are accepted. A repeated "bookmarks" member, a
    // value that is no string, invalid UTF-8 or text after the closing brace makes the whole text
    // unusable; no entries are salvaged from it.
    Case const cases[] = {
        { R"({"bookmarks":{"/a":"YQ=="}})", 1 },
        { R"({"other":1,"bookmarks":{"/a":"YQ==","/b":"Yg=="}} )"
          "\t\r\n",
            2 },
        { R"({"bookmarks":{}})", 0 },
        { R"({"bookmarks":{"/a":"YQ=="},"bookmarks":{"/b":"Yg=="}})", 0 },
        { R"({"bookmarks":{"/a":"YQ=="}} x)", 0 },
        { R"({"bookmarks":{"/a":1}})", 0 },
        { R"({"bookmarks":null})", 0 },
        { R"({"nothing":{}})", 0 },
        { R"([])", 0 },
        { "{\"bookmarks\":{\"/\xff\":\"YQ==\"}}", 0 },
        { "not json", 0 },
        { "", 0 },
    };
    for (auto const& [text, entries] : cases) {
        SCOPED_TRACE(text);
        // An unusable text and a valid store without entries both give 0 here, which is how
        // callers see them as well.
        EXPECT_EQ(parse_security_scope_store(text).value_or(SecurityScopeStore {}).bookmarks.size(), entries);
    }
}

TEST(SecurityScope, DeepestMatchingKeyIsUsed)
{
    StoreFixture fixture;
    TempDir tree;
    auto const pictures = tree / "Pictures";
    fs::create_directories(pictures / "2024");
    fs::create_directories(pictures / "2025");
    fs::create_directories(tree / "PicturesOld");
    // An undecodable bookmark shows which entry was chosen: its decoder error comes back.
    SecurityScopeStore store;
    store.bookmarks[pictures.string()] = base64_encode(pictures.string());
    store.bookmarks[(pictures / "2024").string()] = "not base64!";
    fixture.write(store);

    // Neither a.png exists: the lookup works on path text, so a missing file still finds its
    // bookmarked ancestor. Both calls on 2024 meet the broken entry although Pictures, one level
    // up, has a good one.
    EXPECT_FALSE(start_security_scoped_access(pictures / "2024" / "a.png"));
    EXPECT_FALSE(start_security_scoped_access(pictures / "2024"));
    EXPECT_TRUE(start_security_scoped_access(pictures / "2025" / "a.png"));
    EXPECT_TRUE(start_security_scoped_access(pictures));
    EXPECT_TRUE(start_security_scoped_access(tree / "PicturesOld" / "a.png"));

    // A path reached through a link is made canonical first.
    fs::create_directory_symlink(pictures / "2024", tree / "link");
    EXPECT_FALSE(start_security_scoped_access(tree / "link"));

    // The root key matches every absolute path but loses to any deeper one.
    store.bookmarks["/"] = "also not base64";
    // The rewritten file takes effect at the next call, so the store is read again and not kept
    // from the earlier calls.
    fixture.write(store);
    // Failure here shows that PicturesOld falls to the root entry: had "Pictures" matched as a
    // mere text prefix, its good bookmark would have made the call succeed.
    EXPECT_FALSE(start_security_scoped_access(tree / "PicturesOld"));
    EXPECT_FALSE(start_security_scoped_access(pictures / "2024"));
}

TEST(SecurityScope, RecordingStoresOneEntryPerKey)
{
    StoreFixture fixture;
    TempDir tree;
    fs::create_directories(tree / "photos");
    fs::create_directory_symlink(tree / "photos", tree / "link");
    // Recording over an unreadable store starts from an empty one instead of failing.
    write_text(fixture.file(), "{ broken");

    ASSERT_TRUE(record_security_scoped_bookmark(tree / "photos"));
    // The link and the trailing dot both resolve to photos, so this second call replaces the first
    // entry instead of adding one.
    ASSERT_TRUE(record_security_scoped_bookmark(tree / "link" / "."));
    auto const store = parse_security_scope_store(read_text(fixture.file())).value();
    ASSERT_EQ(store.bookmarks.size(), 1u);
    auto const key = (tree / "photos").string();
    ASSERT_TRUE(store.bookmarks.contains(key));
    EXPECT_EQ(base64_decode(store.bookmarks.at(key)).value(), key);

    auto const missing = record_security_scoped_bookmark(tree / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Failed to create security-scoped bookmark");
    // A path that cannot be turned into a file address at all has its own error text, apart from
    // that of a missing file. The explicit length 2 below keeps the NUL byte in the string;
    // without it the literal would end at once.
    EXPECT_EQ(record_security_scoped_bookmark("").error(), "Failed to create file URL for security-scoped bookmark");
    EXPECT_EQ(record_security_scoped_bookmark((tree / "photos").string() + std::string("\0x", 2)).error(), "Failed to create file URL for security-scoped bookmark");
}

TEST(SecurityScope, AStoreThatIsNoRegularFileCountsAsEmptyWithoutBlocking)
{
    StoreFixture fixture;
    TempDir tree;
    fs::create_directories(fixture.file().parent_path());
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(fixture.file().c_str(), 0600), 0);
    EXPECT_TRUE(start_security_scoped_access(tree.path()));
    ASSERT_TRUE(record_security_scoped_bookmark(tree.path()));
    EXPECT_EQ(parse_security_scope_store(read_text(fixture.file())).value().bookmarks.size(), 1u);
    // The pipe was moved aside under the added suffix .bad, and a regular file took its place.
    EXPECT_TRUE(fs::is_fifo(fs::path(fixture.file()).concat(".bad")));
}

TEST(SecurityScope, FailedResolutionIsRetriedAndStartedKeysAreNot)
{
    StoreFixture fixture;
    TempDir tree;
    auto const kept = tree / "kept";
    auto const gone = tree / "gone";
    fs::create_directories(kept);
    fs::create_directories(gone);
    ASSERT_TRUE(record_security_scoped_bookmark(kept));
    ASSERT_TRUE(record_security_scoped_bookmark(gone));
    fs::remove(gone);
    fs::create_directories(tree / "elsewhere");

    // The bookmark of "gone" no longer resolves; the key stays unstarted, so each call tries again.
    SecurityScopeStore store = parse_security_scope_store(read_text(fixture.file())).value();
    // "gone" itself cannot be used for this: recording it has started its key, so a call would
    // succeed without resolving anything. Its bookmark is therefore lent to a fresh key whose own
    // folder exists.
    store.bookmarks[(tree / "elsewhere").string()] = store.bookmarks.at(gone.string());
    fixture.write(store);
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(start_security_scoped_access(tree / "elsewhere").error(), "Failed to resolve security-scoped bookmark");

    // "kept" was started when it was recorded: a later call resolves nothing, even once it is gone.
    fs::remove(kept);
    // With the folder removed the path no longer resolves, so the key is the path as given; it
    // equals the canonical one recorded earlier.
    EXPECT_TRUE(start_security_scoped_access(kept));
}

} // namespace
} // namespace lumvexa
