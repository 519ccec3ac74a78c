/*
 * Tests the settings reader on texts alone, then the load and save commands and the update
 * function on a real file. The file tests point the data folder at a temporary directory, so each
 * starts with no "state.json". They cover the exact layout, refused input, damaged or unreadable
 * files, failed writes and two writers racing each other. Expected records are mostly compared
 * whole, so a stray change in another field also fails.
 */
#include "commands/state/app_state.h"

#include "core/files.h"

#include "test_support/call_command.h"
#include "test_support/test_support.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumvexa {
namespace {

using testing::call_command;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

// Members are initialised in the order they are declared: the directory has to exist before the
// variable can name it, and the file path is built from it last.
class StateFile : public ::testing::Test {
protected:
    TempDir m_dir;
    ScopedEnv m_data { "XDG_DATA_HOME", m_dir.path().string() };
    fs::path m_file { m_dir / "lumvexa/state.json" };
};

// Folds success and failure into one string, so a single comparison checks either and a mismatch
// prints the actual answer or error. A successful save reads "null".
std::string answer_text(Result<Json> const& answer)
{
    return answer ? answer->dump() : "error: " + answer.error();
}

TEST(AppStateReader, RefusesEveryDamagedForm)
{
    // Each row is refused for its own reason. 640.0 is whole but not an integer, 4294967296 is one
    // past the largest u32, and 18446744073709551616 is one past the largest u64. `["a", 1]` has a
    // number where the second text belongs, and the last array has 29 elements for 28 fields,
    // though its first 28 are valid.
    char const* const damaged[] = {
        "",
        " \t\r\n",
        "{\"pin_max_edge\": null}",
        "{\"pin_max_edge\": 640.0}",
        "{\"pin_max_edge\": -1}",
        "{\"pin_max_edge\": 4294967296}",
        "{\"version_code\": 18446744073709551616}",
        "{\"thumbnail_cache_enabled\": \"true\"}",
        "{\"theme_mode\": 1}",
        "{\"last_tab\": \"single\", \"last_tab\": \"compare\"}",
        "{} {}",
        "{} x",
        "\xEF\xBB\xBF{}",
        "{\"theme_mode\": \"\xff\"}",
        "\"state\"",
        "42",
        "null",
        "{\"pin_max_edge\": 640",
        "[\"a\", 1]",
        "[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",false,480,false,false,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",0,\"\",\"\",\"\",0,\"\",\"extra\"]",
    };
    for (auto const* text : damaged)
        EXPECT_FALSE(parse_app_state_text(text)) << text;
}

TEST(AppStateReader, TakesPartialObjectsAndThePositionalForm)
{
    // `extra` may appear twice because it is no field key. `pinMaxEdge` and `Last_tab` differ from
    // the real keys in spelling or case, so their values are not read, not even the 5 that would
    // be the wrong type for `last_tab`. White space after the object is allowed.
    auto state = parse_app_state_text("{\"pin_max_edge\": 640, \"extra\": [{\"a\": [1, {}]}], \"extra\": 1,"
                                      " \"pinMaxEdge\": 2, \"Last_tab\": 5}\n\t ");
    ASSERT_TRUE(state) << state.error();
    // Only one member differs from the defaults, so the whole-record comparison shows that the
    // unknown keys left no trace.
    AppState expected;
    expected.pin_max_edge = 640;
    EXPECT_EQ(*state, expected);
    EXPECT_EQ(state->clipboard_auto_pin_shortcut, "Ctrl+Alt+A");
    EXPECT_EQ(state->clipboard_auto_pin_position, "auto");

    // Three elements fill indexes 0 to 2, and index 2 is `compare_folder_a`. `compare_folder_b` at
    // index 4 and everything later keep their defaults.
    state = parse_app_state_text("[\"/a\", \"b.png\", \"/c\"]");
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(state->single_folder, "/a");
    EXPECT_EQ(state->compare_folder_a, "/c");
    EXPECT_EQ(state->compare_folder_b, "");
    EXPECT_EQ(state->pin_max_edge, 480u);

    // The largest value of each width must pass; one more is refused in the test above.
    state = parse_app_state_text("{\"version_code\": 18446744073709551615, \"pin_max_edge\": 4294967295}");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->version_code, 18446744073709551615u);
    EXPECT_EQ(state->pin_max_edge, 4294967295u);
}

TEST_F(StateFile, DefaultRecordIsWrittenInTheExactLayout)
{
    // An empty object is a complete request, since absent keys take defaults. The "lumvexa" folder
    // does not exist yet, so the save has to create it as well.
    ASSERT_EQ(answer_text(call_command("save_app_state", { { "state", Json::object() } })), "null");
    // Compares text rather than parsed values, which pins the key order, the indent and the
    // missing final line break.
    EXPECT_EQ(read_text(m_file),
        "{\n"
        "  \"single_folder\": \"\",\n"
        "  \"single_last_image\": \"\",\n"
        "  \"compare_folder_a\": \"\",\n"
        "  \"compare_a_last_image\": \"\",\n"
        "  \"compare_folder_b\": \"\",\n"
        "  \"compare_b_last_image\": \"\",\n"
        "  \"compare_page_mode\": \"\",\n"
        "  \"last_tab\": \"\",\n"
        "  \"language_mode\": \"\",\n"
        "  \"theme_mode\": \"\",\n"
        "  \"thumbnail_cache_enabled\": false,\n"
        "  \"pin_max_edge\": 480,\n"
        "  \"clipboard_auto_pin_enabled\": false,\n"
        "  \"clipboard_auto_pin_paused\": false,\n"
        "  \"clipboard_auto_pin_shortcut\": \"Ctrl+Alt+A\",\n"
        "  \"clipboard_auto_pin_position\": \"auto\",\n"
        "  \"app_id\": \"\",\n"
        "  \"product_domain\": \"\",\n"
        "  \"platform\": \"\",\n"
        "  \"channel\": \"\",\n"
        "  \"accepted_legal_revision\": \"\",\n"
        "  \"accepted_at\": \"\",\n"
        "  \"version_code\": 0,\n"
        "  \"legal_content_hash\": \"\",\n"
        "  \"user_agreement_url\": \"\",\n"
        "  \"privacy_policy_url\": \"\",\n"
        "  \"accepted_app_version_code\": 0,\n"
        "  \"accepted_locale\": \"\"\n"
        "}");
}

TEST_F(StateFile, LoadWithoutAFileAnswersTheDefaultsAndCreatesNothing)
{
    auto const answer = call_command("load_app_state");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Json(app_state_to_json(default_app_state())));
    EXPECT_EQ(answer->size(), 28u);
    // Loading must leave the disk alone: not even the folder is made.
    EXPECT_FALSE(fs::exists(m_dir / "lumvexa"));
}

TEST_F(StateFile, SaveAndLoadKeepEveryValueButTheAutoPinSettings)
{
    AppState state;
    // Quotes and a backslash have to be escaped on writing and restored on reading.
    state.single_folder = "/photos/\"quoted\" \\ back";
    state.language_mode = "zh-Hans-but-unknown";
    state.theme_mode = "ctl\x01\x1f\x7f\b\t\n\f\r";
    state.last_tab = "图片 · 圖片 · 画像";
    state.pin_max_edge = 4294967295u;
    state.version_code = 18446744073709551615u;
    state.accepted_app_version_code = 1003005;
    // Long, but well under APP_STATE_MAX_BYTES, so the file must still load.
    state.accepted_legal_revision = std::string(100000, 'r');
    ASSERT_EQ(answer_text(call_command("save_app_state", { { "state", Json(app_state_to_json(state)) } })), "null");

    auto const file = read_text(m_file);
    // Control characters below 0x20 are escaped, while 0x7f is written as a plain byte. The
    // literal is split because a raw string cannot hold the `\x7f` escape.
    EXPECT_NE(file.find(R"("theme_mode": "ctl\u0001\u001f)"
                        "\x7f"
                        R"(\b\t\n\f\r")"),
        std::string::npos);
    EXPECT_NE(file.find("\"last_tab\": \"图片 · 圖片 · 画像\""), std::string::npos);
    EXPECT_EQ(read_app_state_file(), state);

    auto const loaded = call_command("load_app_state");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(app_state_from_json(*loaded).value(), state);

    // The auto-pin settings are written by the auto-pin operations only: a save keeps the stored ones.
    AppState other_auto_pin = state;
    // The one change in this save that must reach the file; the four auto-pin values below must
    // not.
    other_auto_pin.theme_mode = "dark";
    other_auto_pin.clipboard_auto_pin_enabled = true;
    other_auto_pin.clipboard_auto_pin_paused = true;
    other_auto_pin.clipboard_auto_pin_shortcut = "Ctrl+Shift+K";
    other_auto_pin.clipboard_auto_pin_position = "top-left";
    ASSERT_EQ(answer_text(call_command("save_app_state", { { "state", Json(app_state_to_json(other_auto_pin)) } })), "null");
    state.theme_mode = "dark";
    EXPECT_EQ(read_app_state_file(), state);
}

TEST_F(StateFile, SaveRefusesWhatIsNoRecordAndKeepsTheFile)
{
    // This text is not in the writer's layout, so even a rewrite with equal values would show up
    // in the final comparison.
    write_text(m_file, "{\"theme_mode\": \"dark\"}");
    struct Case {
        Json args;
        std::string error;
    };
    // The expected texts pin both the command's prefix and the reader's own message. The array in
    // the last row is one element too long and is refused for its length before any element is
    // read.
    Case const cases[] = {
        { Json::object(), "command save_app_state missing required key state" },
        { { { "state", nullptr } }, "invalid args `state` for command `save_app_state`: invalid type: null, expected struct AppState" },
        { { { "state", "dark" } }, "invalid args `state` for command `save_app_state`: invalid type: string \"dark\", expected struct AppState" },
        { { { "state", { { "pin_max_edge", -1 } } } }, "invalid args `state` for command `save_app_state`: invalid value: integer `-1`, expected u32" },
        { { { "state", { { "theme_mode", 1 } } } }, "invalid args `state` for command `save_app_state`: invalid type: integer `1`, expected a string" },
        { { { "state", Json::array({ "", "", "", "", "", "", "", "", "", "", false, 480, false, false, "", "", "", "", "", "", "", "", 0, "", "", "", 0, "", "" }) } },
            "invalid args `state` for command `save_app_state`: invalid length 29, expected struct AppState with 28 elements" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(answer_text(call_command("save_app_state", c.args)), "error: " + c.error);
    EXPECT_EQ(read_text(m_file), "{\"theme_mode\": \"dark\"}");

    // A camelCase key is no key of the record: skipped, and the call succeeds.
    ASSERT_EQ(answer_text(call_command("save_app_state", { { "state", { { "pinMaxEdge", 640 } } } })), "null");
    // The 640 under the unknown key is ignored, so the default is what gets stored.
    EXPECT_EQ(read_app_state_file().pin_max_edge, 480u);
}

TEST_F(StateFile, DamagedFileGivesTheDefaultsAndIsKeptAsBad)
{
    // One bad value spoils the whole record: the valid "dark" is not rescued either.
    write_text(m_file, "{\"theme_mode\": \"dark\", \"pin_max_edge\": 640.0}");
    EXPECT_EQ(read_app_state_file(), default_app_state());
    EXPECT_EQ(answer_text(call_command("load_app_state")), Json(app_state_to_json(default_app_state())).dump());

    // The update starts from the defaults, because the damaged file cannot be read, and the old
    // bytes go to the copy checked next.
    auto const written = update_app_state([](AppState& state) { state.clipboard_auto_pin_paused = true; });
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_text(m_dir / "lumvexa/state.json.bad"), "{\"theme_mode\": \"dark\", \"pin_max_edge\": 640.0}");
    EXPECT_TRUE(read_app_state_file().clipboard_auto_pin_paused);

    // Once replaced by a usable file, later writes keep no copy.
    fs::remove(m_dir / "lumvexa/state.json.bad");
    ASSERT_EQ(answer_text(call_command("save_app_state", { { "state", Json::object() } })), "null");
    EXPECT_FALSE(fs::exists(m_dir / "lumvexa/state.json.bad"));
}

TEST_F(StateFile, UnreadableFilesGiveTheDefaultsAndAreKeptAside)
{
    // The pipe and the link are created directly in this folder, so it has to exist first.
    fs::create_directories(m_file.parent_path());
    auto const kept = fs::path(m_file).concat(".bad");
    struct Case {
        char const* name;
        std::function<void()> make;
    };
    // A plain open of the pipe would wait for a writer, and /dev/zero never ends, so a careless
    // reader would hang. The large file is valid JSON padded with spaces, which leaves its size as
    // the only reason to refuse it.
    Case const cases[] = {
        { "fifo", [&] { ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0); } },
        { "link to /dev/zero", [&] { fs::create_symlink("/dev/zero", m_file); } },
        { "too large", [&] { write_text(m_file, "{\"theme_mode\": \"dark\"" + std::string(APP_STATE_MAX_BYTES, ' ') + "}"); } },
        { "no permission", [&] { write_text(m_file, "{\"theme_mode\": \"dark\"}"); fs::permissions(m_file, fs::perms::none); } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the link itself, not its target, and is no error when nothing is there, as in
        // the first round.
        fs::remove(m_file);
        fs::remove(kept);
        c.make();
        // /dev/zero passes the access check, so the link is tested for separately. The size is
        // asked last, since it is only meaningful for a regular file.
        bool const unreadable = ::access(m_file.c_str(), R_OK) != 0 || fs::is_symlink(m_file) || !fs::is_regular_file(m_file)
            || fs::file_size(m_file) > APP_STATE_MAX_BYTES;
        if (!unreadable)
            continue; // permissions do not bind this user
        EXPECT_EQ(answer_text(call_command("load_app_state")), Json(app_state_to_json(default_app_state())).dump());
        ASSERT_TRUE(update_app_state([](AppState& state) { state.theme_mode = "light"; }));
        EXPECT_EQ(read_app_state_file().theme_mode, "light");
        // Looks at the entry itself without following it, so the link or pipe set aside counts as
        // kept.
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept)));
    }
}

TEST_F(StateFile, FailedWritesAreReported)
{
    fs::create_directories(m_file); // a folder where the file should be
    auto const saved = call_command("save_app_state", { { "state", Json::object() } });
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("(os error "), std::string::npos);
    // Even a change that edits nothing goes through the write, so it fails here too.
    EXPECT_FALSE(update_app_state([](AppState&) {}));

    ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv no_home("HOME", std::nullopt);
    // A data folder may still be found with both variables gone; the checks apply only when none
    // is.
    if (!app_data_path("state.json")) {
        EXPECT_FALSE(call_command("save_app_state", { { "state", Json::object() } }));
        EXPECT_EQ(read_app_state_file(), default_app_state());
    }
}

TEST_F(StateFile, ConcurrentWritersKeepEachOthersChanges)
{
    constexpr int rounds = 100;
    // Read by one thread while another sets it, so it has to be atomic.
    std::atomic<bool> done { false };
    std::atomic<int> bad_reads { 0 };
    std::thread reader([&] {
        while (!done) {
            // Reads without the lock, relying on the atomic replacement: each text seen must be a
            // whole record. The file is absent until the first write, hence the check for it.
            if (fs::exists(m_file) && !parse_app_state_text(read_text(m_file)))
                ++bad_reads;
        }
    });
    std::thread auto_pin([&] {
        // Each round rewrites the whole record, so a read taken outside the lock could bring back
        // an older theme.
        for (int i = 0; i < rounds; ++i)
            ASSERT_TRUE(update_app_state([&](AppState& state) { state.clipboard_auto_pin_position = "a" + std::to_string(i); }));
    });
    // The interface saves its whole record, with a copy of the auto-pin settings that is never new.
    std::thread interface([&] {
        AppState saved;
        // Neither this nor "stale" may ever be stored; the checks at the end look for both.
        saved.clipboard_auto_pin_enabled = true;
        saved.clipboard_auto_pin_position = "stale";
        for (int i = 0; i < rounds; ++i) {
            saved.theme_mode = "b" + std::to_string(i);
            ASSERT_EQ(answer_text(call_command("save_app_state", { { "state", Json(app_state_to_json(saved)) } })), "null");
        }
    });
    auto_pin.join();
    interface.join();
    // Set only after both writers have finished, so the reader overlaps all their writes. It must
    // precede the reader's join, which would otherwise never return.
    done = true;
    reader.join();
    EXPECT_EQ(bad_reads, 0);
    auto const state = read_app_state_file();
    // The last rounds give "a99" and "b99"; anything older means that one writer overwrote the
    // other's change.
    EXPECT_EQ(state.clipboard_auto_pin_position, "a" + std::to_string(rounds - 1));
    EXPECT_FALSE(state.clipboard_auto_pin_enabled);
    EXPECT_EQ(state.theme_mode, "b" + std::to_string(rounds - 1));
}

} // namespace
} // namespace lumvexa
