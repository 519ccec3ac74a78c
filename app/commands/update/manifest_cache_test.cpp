/*
 * Pins the cache's text byte for byte, then checks which texts the reader takes, where the file is
 * looked for and how a failed check is counted. Most tests start from the record that example()
 * builds, which has no failure yet. The location test works on real files, with the data folder
 * and the cache variable pointed into a temporary directory; the others stay in memory.
 */
#include "commands/update/manifest_cache.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumvexa {
namespace {

using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// The manifest's members are out of alphabetical order and include an empty object, an empty array
// and escaped quotes, so the layout test meets each of these.
CachedManifest example()
{
    return CachedManifest {
        .fetched_at_unix = 1767225600,
        .manifest_url = "https://lumvexa.app/updates/100001/linux/official/latest.json",
        .app_id = "100001",
        .product_domain = "https://lumvexa.app",
        .platform = "linux",
        .channel = "official",
        .manifest = Json::parse(R"({"version":"1.4.0","a":{"z":[1,{}],"b":"\"q\""},"e":[]})"),
        .last_failure_at_unix = std::nullopt,
        .failure_count = 0,
    };
}

TEST(ManifestCache, Layout)
{
    // The input manifest starts with "version", yet the text lists "a", "e" and "version": its
    // members come out sorted, while the record's own members keep the order of KEYS. Empty
    // containers stay on one line, and the text ends at the closing brace.
    EXPECT_EQ(format_manifest_cache(example()).value(), R"({
  "fetched_at_unix": 1767225600,
  "manifest_url": "https://lumvexa.app/updates/100001/linux/official/latest.json",
  "app_id": "100001",
  "product_domain": "https://lumvexa.app",
  "platform": "linux",
  "channel": "official",
  "manifest": {
    "a": {
      "b": "\"q\"",
      "z": [
        1,
        {}
      ]
    },
    "e": [],
    "version": "1.4.0"
  },
  "last_failure_at_unix": null,
  "failure_count": 0
})");
    // Compares texts, not records: formatting what was read must give the same bytes, so a value
    // lost or changed by the reader would show up here.
    auto const read_back = parse_manifest_cache(format_manifest_cache(example()).value());
    ASSERT_TRUE(read_back);
    EXPECT_EQ(format_manifest_cache(*read_back), format_manifest_cache(example()));
}

TEST(ManifestCache, Reader)
{
    // The five text members that most object cases share. The empty product_domain also shows that
    // empty text is accepted.
    std::string const members = R"("manifest_url":"u","app_id":"100001","product_domain":"","platform":"linux","channel":"official")";
    struct Case {
        std::string text;
        // "" when the text is no cache, else the record's failure time or "none" and its count
        std::string_view expected;
    };
    // The accepted texts come first and cover a missing and a null failure time, a manifest that
    // is null or a bare number, the largest 32-bit count, an unknown member and white space around
    // the document. Among the refused ones, 1e3 is whole in value but parsed as floating point,
    // 18446744073709551616 is one more than 64 bits hold, and 4294967296 one more than 32 bits
    // hold. The short array lacks its count, and a repeated failure_count refuses the record even
    // though both values agree.
    for (auto const& [text, expected] : std::initializer_list<Case> {
             { R"({"fetched_at_unix":1,)" + members + R"(,"manifest":{},"failure_count":0})", "none 0" },
             { R"({"fetched_at_unix":1,)" + members + R"(,"manifest":null,"last_failure_at_unix":null,"failure_count":3})", "none 3" },
             { R"({"fetched_at_unix":1,)" + members + R"(,"manifest":1,"last_failure_at_unix":9,"failure_count":4294967295,"extra":[-1]})",
                 "9 4294967295" },
             { " \r\n\t{\"fetched_at_unix\":1," + members + R"(,"manifest":{},"failure_count":0})" + "\n ", "none 0" },
             { R"([1,"u","100001","","linux","official",{},7,2])", "7 2" },
             { R"([1,"u","100001","","linux","official",{},null,2])", "none 2" },
             { R"([1,"u","100001","","linux","official",{},null])", "" },
             { R"({"fetched_at_unix":1,)" + members + R"(,"manifest":{}})", "" },
             { R"({"fetched_at_unix":1,)" + members + R"(,"failure_count":0})", "" },
             { R"({"fetched_at_unix":-1,)" + members + R"(,"manifest":{},"failure_count":0})", "" },
             { R"({"fetched_at_unix":1.5,)" + members + R"(,"manifest":{},"failure_count":0})", "" },
             { R"({"fetched_at_unix":1e3,)" + members + R"(,"manifest":{},"failure_count":0})", "" },
             { R"({"fetched_at_unix":"1",)" + members + R"(,"manifest":{},"failure_count":0})", "" },
             { R"({"fetched_at_unix":18446744073709551616,)" + members + R"(,"manifest":{},"failure_count":0})", "" },
             { R"({"fetched_at_unix":1,)" + members + R"(,"manifest":{},"failure_count":4294967296})", "" },
             { R"({"fetched_at_unix":1,)" + members + R"(,"manifest":{},"failure_count":0,"last_failure_at_unix":-0})", "" },
             { R"({"fetched_at_unix":1,)" + members + R"(,"manifest":{},"failure_count":0,"failure_count":0})", "" },
             { R"({"fetched_at_unix":1,"manifest_url":5,"app_id":"100001","product_domain":"","platform":"linux","channel":"official","manifest":{},"failure_count":0})",
                 "" },
             { R"({"fetched_at_unix":1,)" + members + R"(,"manifest":{},"failure_count":0} x)", "" },
             { "\xEF\xBB\xBF{}", "" },
             { "\"\xff\"", "" },
             { "", "" },
         }) {
        auto const record = parse_manifest_cache(text);
        // Folds both outcomes into one string, so a refusal ("") and a record (such as "7 2") are
        // compared with the same column.
        std::string const got = record ? (record->last_failure_at_unix ? std::to_string(*record->last_failure_at_unix) : "none") + " "
                + std::to_string(record->failure_count)
                                       : "";
        EXPECT_EQ(got, expected) << text;
    }
}

TEST(ManifestCache, Location)
{
    TempDir home;
    // Moves the application data folder into the temporary directory, which keeps the test off the
    // user's own cache.
    ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
    {
        // A value inherited from the environment would win over the data folder and hide what is
        // tested here.
        ScopedEnv unset("LUMVEXA_UPDATE_CACHE_FILE", std::nullopt);
        EXPECT_EQ(manifest_cache_path(), home / "data/lumvexa/update-manifest-cache.json");
    }
    {
        // The byte 0xFF occurs nowhere in valid UTF-8, so the value is passed over and the data
        // folder is used.
        ScopedEnv invalid("LUMVEXA_UPDATE_CACHE_FILE", "\xff.json");
        EXPECT_EQ(manifest_cache_path(), home / "data/lumvexa/update-manifest-cache.json");
    }
    {
        // Empty switches the cache off, the data folder's file included.
        ScopedEnv empty("LUMVEXA_UPDATE_CACHE_FILE", "");
        // A readable cache is put in place first; otherwise the failed read below could simply
        // mean that there was no file.
        write_text(home / "data/lumvexa/update-manifest-cache.json", format_manifest_cache(example()).value());
        EXPECT_FALSE(read_manifest_cache());
        // This record differs from the one on disk by its failure time 5 and count 1, so an
        // unchanged file proves that nothing was written.
        write_manifest_cache(with_failure_recorded(example(), 5));
        EXPECT_EQ(read_text(home / "data/lumvexa/update-manifest-cache.json"), format_manifest_cache(example()).value());
    }
    {
        // Used as given; missing folders are made by the first write.
        auto const file = home / "new/folder/cache.json";
        ScopedEnv set("LUMVEXA_UPDATE_CACHE_FILE", file.string());
        EXPECT_FALSE(read_manifest_cache());
        write_manifest_cache(example());
        EXPECT_EQ(read_text(file), format_manifest_cache(example()).value());
        // The folder was made by this write, so a single entry can only be the cache file itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1) << "no temporary left";
    }
}

TEST(ManifestCache, FailureRecording)
{
    auto const once = with_failure_recorded(example(), 1767230000);
    EXPECT_EQ(once.last_failure_at_unix, 1767230000u);
    EXPECT_EQ(once.failure_count, 1u);
    // A failed check must leave the time of the last good fetch alone.
    EXPECT_EQ(once.fetched_at_unix, example().fetched_at_unix);
    auto full = example();
    // One more failure would wrap a 32-bit count to 0; it has to stay at the maximum while the
    // failure time still becomes 7.
    full.failure_count = std::numeric_limits<uint32_t>::max();
    auto const saturated = with_failure_recorded(full, 7);
    EXPECT_EQ(saturated.failure_count, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(saturated.last_failure_at_unix, 7u);
}

} // namespace
} // namespace lumvexa
