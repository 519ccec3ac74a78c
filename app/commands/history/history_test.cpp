/*
 * Drives the history and folder-position commands through call_command and checks both their
 * answers and the JSON files they leave behind. The fixture points the data and cache folders into
 * a temporary directory, so a test starts with nothing stored. A test builds its state with the
 * commands or writes the files by hand, then reads it back through the helpers, which flatten a
 * success or an error into one comparable string.
 */
#include "commands/history/history_store.h"

#include "test_support/call_command.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumvexa {
namespace {

namespace fs = std::filesystem;
using testing::call_command;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

class History : public ::testing::Test {
protected:
    // Has to stay the first member: the environment values and both paths below are built from it
    // in declaration order. Destruction runs in reverse, so the directory also outlives the two
    // environment overrides.
    TempDir m_dir;
    ScopedEnv m_data { "XDG_DATA_HOME", m_dir.path().string() };
    ScopedEnv m_cache_env { "LUMVEXA_CACHE_DIR", (m_dir / "cache").string() };
    fs::path m_history { m_dir / "lumvexa/history.json" };
    fs::path m_positions { m_dir / "lumvexa/folder_positions.json" };

    // Creates the folder on disk, since add_history only takes in folders that exist. Calling it
    // again with the same name gives the same path, so folder("new") also serves as an expected
    // value.
    std::string folder(std::string const& name)
    {
        auto const path = m_dir / "photos" / name;
        fs::create_directories(path);
        return path.string();
    }

    // A success becomes its JSON text, so an empty answer reads null and a string keeps its
    // quotes, as in "1.png". An error gets the prefix "error: ", which lets one comparison cover
    // both outcomes.
    static std::string answer(Result<Json> const& result) { return result ? result->dump() : "error: " + result.error(); }

    static std::string add(std::string_view category, std::string const& folder)
    {
        return answer(call_command("add_history", { { "category", category }, { "folder", folder } }));
    }
    static std::string position(std::string_view category, std::string const& folder)
    {
        return answer(call_command("get_folder_position", { { "category", category }, { "folder", folder } }));
    }
    static std::string set_position(std::string_view category, std::string const& folder, std::string const& file_name)
    {
        return answer(call_command("set_folder_position", { { "category", category }, { "folder", folder }, { "filename", file_name } }));
    }
    // Takes the key of the list in the answer, such as compare_a_history, and not the category
    // name that add takes. The order of the stored list is kept, newest first.
    static std::vector<std::string> folders(std::string_view key)
    {
        std::vector<std::string> result;
        auto const history = call_command("get_history").value();
        for (auto const& entry : history[std::string(key)])
            result.push_back(entry["folder"].get<std::string>());
        return result;
    }
};

TEST_F(History, NothingStoredAnswersEmptyAndCreatesNothing)
{
    EXPECT_EQ(answer(call_command("get_history")), R"({"single_folder_history":[],"compare_a_history":[],"compare_b_history":[]})");
    EXPECT_EQ(position("single", "/x"), "null");
    // Asking must not create the data folder either.
    EXPECT_FALSE(fs::exists(m_dir / "lumvexa"));
}

TEST_F(History, AddWritesTheFileLayoutAndLeavesPositionsAlone)
{
    auto const a = folder("a\"quoted\"");
    ASSERT_EQ(add("single", a), "null");
    // The text is compared byte for byte: key order, two-space indent and no newline at the end.
    // Json(a).dump() supplies the folder with its quotes escaped, and lists without entries are
    // still written.
    EXPECT_EQ(read_text(m_history), "{\n  \"single_folder_history\": [\n    {\n      \"folder\": " + Json(a).dump() + "\n    }\n  ],\n  \"compare_a_history\": [],\n  \"compare_b_history\": []\n}");
    EXPECT_FALSE(fs::exists(m_positions));
}

TEST_F(History, AddMovesToTheFrontDropsMissingFoldersAndCaps)
{
    auto const a = folder("a"), b = folder("b"), c = folder("c");
    // Added in the order c, b, a, so the newest-first list reads a, b, c. Adding a again leaves it
    // at the front, and adding c then gives c, a, b with no second c.
    for (auto const& f : { c, b, a })
        ASSERT_EQ(add("compare_a", f), "null");
    ASSERT_EQ(add("compare_a", a), "null");
    EXPECT_EQ(folders("compare_a_history"), (std::vector { a, b, c }));
    ASSERT_EQ(add("compare_a", c), "null");
    EXPECT_EQ(folders("compare_a_history"), (std::vector { c, a, b }));

    // Nothing that is no folder enters the list, and a trailing separator makes another folder.
    write_text(m_dir / "photos/file.png", "x");
    // A missing path, a regular file and the empty string are each answered with null and not with
    // an error, so only the list checked below shows that they were left out.
    for (auto const& bad : { (m_dir / "photos/missing").string(), (m_dir / "photos/file.png").string(), std::string() })
        ASSERT_EQ(add("compare_a", bad), "null");
    ASSERT_EQ(add("compare_a", a + "/"), "null");
    EXPECT_EQ(folders("compare_a_history"), (std::vector { a + "/", c, a, b }));
    EXPECT_EQ(folders("single_folder_history"), std::vector<std::string> {});

    // Category names match exactly, upper and lower case included. The folder exists, so the
    // category is the only reason for the error.
    for (auto const* category : { "Single", "", "compare_c" })
        EXPECT_EQ(add(category, a), "error: Invalid category");
}

TEST_F(History, DuplicatesFromTheFileAndTheHundredCut)
{
    auto const a = folder("a"), b = folder("b");
    // Adding a to the first list replaces all three copies with one. Adding b to the second leaves
    // its three copies of a, because only duplicates of the added folder are dropped. The null
    // list reads as empty.
    auto const thrice = Json { { "single_folder_history", { a, a, a } }, { "compare_a_history", { a, a, a } }, { "compare_b_history", nullptr } };
    write_text(m_history, thrice.dump());
    ASSERT_EQ(add("single", a), "null");
    ASSERT_EQ(add("compare_a", b), "null");
    EXPECT_EQ(folders("single_folder_history"), std::vector { a });
    EXPECT_EQ(folders("compare_a_history"), (std::vector { b, a, a, a }));

    // 100 entries of which 5 are gone, then one more: the cut to 100 comes before the folder test.
    Json list = Json::array();
    // The folders for 0, 20, 40, 60 and 80 do not exist. With the new one in front there are 101
    // entries; the cut drops f99, then the five missing ones go, which leaves 95 ending in f98.
    // Testing folders first would leave 96 ending in f99.
    for (int i = 0; i < 100; ++i)
        list.push_back(i % 20 == 0 ? (m_dir / ("gone" + std::to_string(i))).string() : folder("f" + std::to_string(i)));
    write_text(m_history, Json { { "single_folder_history", list }, { "compare_a_history", list }, { "compare_b_history", list } }.dump());
    ASSERT_EQ(add("single", folder("new")), "null");
    auto const after = folders("single_folder_history");
    EXPECT_EQ(after.size(), 95u);
    EXPECT_EQ(after.front(), folder("new"));
    EXPECT_EQ(after.back(), folder("f98"));
    EXPECT_EQ(folders("compare_b_history").size(), 100u); // other lists are not tested or cut
}

TEST_F(History, PositionsPerCategoryAndFolderInByteOrder)
{
    ASSERT_EQ(set_position("compare_a", "/p/b", "1.png"), "null");
    EXPECT_EQ(position("compare_a", "/p/b"), "\"1.png\"");
    EXPECT_EQ(position("single", "/p/b"), "null");
    ASSERT_EQ(set_position("compare_a", "/p/b", "2.png"), "null");
    EXPECT_EQ(position("compare_a", "/p/b"), "\"2.png\"");
    // set_last_image writes to the same store that get_folder_position reads. The trailing slash
    // makes another key, so "/p/b" still has no position in this category.
    EXPECT_EQ(answer(call_command("set_last_image", { { "category", "single" }, { "folder", "/p/b/" }, { "filename", "3.png" } })), "null");
    EXPECT_EQ(position("single", "/p/b/"), "\"3.png\"");
    EXPECT_EQ(position("single", "/p/b"), "null");

    // Empty folder or file name: null at once, whatever the category.
    auto const before = read_text(m_positions);
    EXPECT_EQ(set_position("nonsense", "", "x.png"), "null");
    EXPECT_EQ(set_position("single", "/p/b", ""), "null");
    EXPECT_EQ(read_text(m_positions), before);
    EXPECT_EQ(set_position("Single", "/p/b", "x.png"), "error: Invalid category");
    EXPECT_EQ(position("compare", "/p/b"), "error: Invalid category");

    // Stored out of order on purpose of the check below: "/p" comes first as a prefix of the
    // others, "B" (0x42) precedes "a" (0x61), and "é" comes last because its UTF-8 form starts
    // with 0xC3.
    for (auto const* key : { "/p/é", "/p/B", "/p/b/c", "/p", "/p/a" })
        ASSERT_EQ(set_position("compare_b", key, "f.png"), "null");
    EXPECT_EQ(read_text(m_positions),
        "{\n  \"single_positions\": {\n    \"/p/b/\": \"3.png\"\n  },\n"
        "  \"compare_a_positions\": {\n    \"/p/b\": \"2.png\"\n  },\n"
        "  \"compare_b_positions\": {\n    \"/p\": \"f.png\",\n    \"/p/B\": \"f.png\",\n    \"/p/a\": \"f.png\",\n"
        "    \"/p/b/c\": \"f.png\",\n    \"/p/é\": \"f.png\"\n  }\n}");
}

TEST_F(History, LegacyFileNamesAreCarriedOver)
{
    auto const a = folder("a"), b = folder("b");
    // The first list names a twice, and its earlier entry, new.png, must win over old.png. The
    // name for b competes with a stored position. The second list mixes a plain string with two
    // elements that are no entry, and the third has a null name.
    write_text(m_history, Json { { "single_folder_history", Json::array({ { { "folder", a }, { "last_image", "new.png" } }, { { "folder", a }, { "last_image", "old.png" } }, { { "folder", b }, { "last_image", "b.png" } } }) }, { "compare_a_history", Json::array({ b, 7, { { "nofolder", 1 } } }) }, { "compare_b_history", Json::array({ { { "folder", a }, { "last_image", nullptr } } }) } }.dump());
    write_text(m_positions, R"({"single_positions": {")" + b + R"(": "kept.png"}})");

    // The first query merges the legacy names into the positions, where a position already stored,
    // kept.png, wins over the legacy b.png.
    EXPECT_EQ(position("single", a), "\"new.png\"");
    EXPECT_EQ(position("single", b), "\"kept.png\"");
    // The query alone has already saved the carried names, while the history file keeps its old
    // form.
    EXPECT_NE(read_text(m_positions).find("new.png"), std::string::npos);
    EXPECT_NE(read_text(m_history).find("last_image"), std::string::npos); // until the next add
    // The plain form reads as entries; elements that are no entry read as the empty folder.
    EXPECT_EQ(folders("compare_a_history"), (std::vector<std::string> { b, "", "" }));

    ASSERT_EQ(add("compare_b", a), "null");
    // The add went to compare_b, yet the names in the single list are gone too, because the whole
    // file is rewritten. The positions file holds them by now.
    EXPECT_EQ(read_text(m_history).find("last_image"), std::string::npos);
    EXPECT_EQ(folders("compare_a_history"), (std::vector<std::string> { b, "", "" })); // other lists as read
}

TEST_F(History, LenientAndRefusedFiles)
{
    struct Case {
        char const* history;
        size_t single_entries;
    };
    // An object needs all three keys, but a null or a number in place of a list reads as empty and
    // an unknown key is ignored. An array is read by position and needs three elements. A repeated
    // key or a byte order mark makes the whole file read as empty, hence 0 although "/a" is there.
    Case const histories[] = {
        { R"({"single_folder_history": ["/a"], "compare_a_history": []})", 0 }, // a list missing
        { R"({"single_folder_history": ["/a"], "compare_a_history": null, "compare_b_history": 5, "x": 1})", 1 },
        { R"([["/a", "/b"], [], {}])", 2 },
        { R"([["/a"], []])", 0 },
        { R"({"single_folder_history": ["/a"], "single_folder_history": ["/a"], "compare_a_history": [], "compare_b_history": []})", 0 },
        { "\xEF\xBB\xBF{\"single_folder_history\": [\"/a\"], \"compare_a_history\": [], \"compare_b_history\": []}", 0 },
    };
    for (auto const& c : histories) {
        write_text(m_history, c.history);
        EXPECT_EQ(folders("single_folder_history").size(), c.single_entries) << c.history;
    }

    struct PositionCase {
        char const* positions;
        char const* single;
    };
    // Missing keys are fine here, and so is an array shorter than three, but four elements are
    // refused. One bad value, the 3 or the null under compare_a, costs the single positions of the
    // same file as well.
    PositionCase const positions[] = {
        { R"({"single_positions": {"/a": "1.png"}, "compare_b_positions": {}})", "\"1.png\"" },
        { R"([{"/a": "2.png"}])", "\"2.png\"" },
        { R"({"single_positions": {"/a": "1.png"}, "compare_a_positions": {"/b": 3}})", "null" },
        { R"({"single_positions": {"/a": "1.png"}, "compare_a_positions": null})", "null" },
        { R"([{}, {}, {}, {}])", "null" },
    };
    for (auto const& c : positions) {
        write_text(m_positions, c.positions);
        EXPECT_EQ(position("single", "/a"), c.single) << c.positions;
    }
}

TEST_F(History, AFifoInPlaceOfAFileNeverBlocks)
{
    fs::create_directories(m_history.parent_path());
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // blocking open would hang the test.
    ASSERT_EQ(::mkfifo(m_history.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(m_positions.c_str(), 0600), 0);
    EXPECT_EQ(position("single", "/a"), "null");
    ASSERT_EQ(add("single", folder("a")), "null");
    ASSERT_EQ(set_position("single", "/a", "x.png"), "null");
    EXPECT_EQ(position("single", "/a"), "\"x.png\"");
    // Saving moved the FIFO aside under the .bad name and put a regular file in its place, which
    // the position read above confirms.
    EXPECT_TRUE(fs::is_fifo(m_dir / "lumvexa/history.json.bad"));
    EXPECT_TRUE(fs::is_fifo(m_dir / "lumvexa/folder_positions.json.bad"));
}

TEST_F(History, UnusableFilesAreKeptAsBadAndFailedSavesAreReported)
{
    write_text(m_history, "{ damaged");
    // A damaged file does not stop the add: its bytes are kept under the .bad name and a new
    // history takes its place.
    ASSERT_EQ(add("single", folder("a")), "null");
    EXPECT_EQ(read_text(m_dir / "lumvexa/history.json.bad"), "{ damaged");

    fs::remove(m_positions);
    // A directory with something inside stands where the file belongs, so the save cannot put the
    // file there and has to answer with an error.
    fs::create_directories(m_positions / "blocked");
    auto const failed = set_position("single", "/a", "x.png");
    // rfind from position 0 is a test for the prefix. The error number itself is left open.
    EXPECT_EQ(failed.rfind("error: ", 0), 0u);
    EXPECT_NE(failed.find("(os error "), std::string::npos);
}

TEST_F(History, ClearEmptiesOneCategoryAndOnlyDerivedCacheData)
{
    auto const a = folder("a");
    ASSERT_EQ(add("single", a), "null");
    ASSERT_EQ(add("compare_a", a), "null");
    ASSERT_EQ(set_position("single", a, "1.png"), "null");
    ASSERT_EQ(set_position("compare_a", a, "2.png"), "null");
    auto const cache = m_dir / "cache";
    char const* const kept[] = { "instance.lock", "pin-sessions/p.json", "pin-snapshots/p.png", "clipboard/c.png", "automation-requests/r.json" };
    for (auto const* name : kept)
        write_text(cache / name, "x");
    for (auto const* name : { "thumbs/t.jpg", "compare/metrics/m.json", "previews/p.png" })
        write_text(cache / name, "x");

    // A refused category must stop the command before it touches the cache.
    EXPECT_EQ(answer(call_command("clear_history", { { "category", "Single" } })), "error: Invalid category");
    EXPECT_TRUE(fs::exists(cache / "thumbs"));

    // The list and the positions are cleared for one category only, while the derived cache
    // folders go whichever category is named.
    ASSERT_EQ(answer(call_command("clear_history", { { "category", "single" } })), "null");
    EXPECT_EQ(folders("single_folder_history"), std::vector<std::string> {});
    EXPECT_EQ(folders("compare_a_history"), std::vector { a });
    EXPECT_EQ(position("single", a), "null");
    EXPECT_EQ(position("compare_a", a), "\"2.png\"");
    for (auto const* name : { "thumbs", "compare", "previews" })
        EXPECT_FALSE(fs::exists(cache / name)) << name;
    for (auto const* name : kept)
        EXPECT_TRUE(fs::exists(cache / name)) << name;

    // Neither a missing cache folder nor a category without entries is an error.
    fs::remove_all(cache);
    EXPECT_EQ(answer(call_command("clear_history", { { "category", "compare_b" } })), "null");
}

} // namespace
} // namespace lumvexa
