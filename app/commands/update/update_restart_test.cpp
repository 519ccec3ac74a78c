/*
 * Runs the watcher against small shell scripts that stand in for the new and the former program,
 * then checks which file remains and what was recorded. Each case uses its own temporary folders
 * and points XDG_DATA_HOME at one of them, so records never reach the real data folder. Further
 * tests write record files directly to check that taking one removes it, and feed the argument and
 * JSON readers both good and faulty input.
 */
#include "commands/update/update_restart.h"

#include "core/product.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
using testing::TempDir;
using testing::write_program;

TEST(FinishUpdate, KeepsTheNewProgramThatCameUpAndPutsBackTheFormerOneOtherwise)
{
    // The former program notes whether the record was there when it was started again.
    std::string const former = "#!/bin/sh\n[ -f \"$XDG_DATA_HOME/lumvexa/undone-update.json\" ] && touch \"$0.told\"\n";
    // The record of 1.4.0 undone, put back by this version.
    auto const undone = [](std::string_view outcome, int status) {
        // The result is compared with the file as text, so the order of the keys and the lack of
        // spaces count too.
        return R"({"version":"1.4.0","outcome":")" + std::string(outcome) + R"(","status":)" + std::to_string(status) + R"(,"former_version":")"
            + std::string(PRODUCT_VERSION) + R"("})";
    };
    struct Case {
        std::string_view name;
        std::string new_program;
        std::chrono::milliseconds limit;
        // Empty: the new program stays; else the record of the undone update.
        std::string record;
    };
    // The 60 s limits are only upper bounds, since those programs report, end or fail on their
    // own. The silent case must run out its limit, hence 300 ms against a sleep of 30 s.
    for (auto const& [name, new_program, limit, record] : std::initializer_list<Case> {
             { "comes up", "printf 1 >&$LUMVEXA_READY_FD", 60s, "" },
             { "ends with a failure", "echo 'cannot open the display' >&2; exit 1", 60s, undone("ended", 1) },
             { "stays silent", "exec sleep 30", 300ms, undone("silent", 0) },
             { "does not start", "", 60s, undone("ended", 127) },
         }) {
        TempDir folder;
        TempDir data;
        testing::ScopedEnv const data_home("XDG_DATA_HOME", data.path().string());
        fs::path const program = folder / "lumvexa";
        fs::path const previous = folder / "lumvexa.previous";
        // Without a "#!" line the text cannot be executed, which leads to the recorded status 127.
        std::string const installed = new_program.empty() ? "not a program" : "#!/bin/sh\n" + new_program + "\n";
        write_program(program, installed);
        write_program(previous, former);
        // An undone update also answers 0: the watcher did its work once the former program runs
        // again.
        EXPECT_EQ(finish_update(program, previous, "1.4.0", limit), 0) << name;
        EXPECT_FALSE(fs::exists(previous)) << name;
        auto const recorded = data / "lumvexa" / UNDONE_UPDATE_FILE_NAME;
        if (record.empty()) {
            EXPECT_EQ(read_text(program), installed) << name;
            EXPECT_FALSE(fs::exists(recorded)) << name;
            continue;
        }
        EXPECT_EQ(read_text(program), former) << name;
        // The former program is started detached, so its marker may appear only after
        // finish_update has returned.
        EXPECT_TRUE(testing::eventually([&] { return fs::exists(folder / "lumvexa.told"); })) << name;
        // The file must be compared before the next check, because taking the record deletes it.
        EXPECT_EQ(read_text(recorded), record) << name;
        // The first start of this version takes it.
        EXPECT_EQ(take_undone_update_record(), read_undone_update(record)) << name;
        EXPECT_FALSE(fs::exists(recorded)) << name;
    }
}

TEST(FinishUpdate, ARecordIsTakenOnceAndOnlyByTheVersionPutBack)
{
    TempDir data;
    testing::ScopedEnv const data_home("XDG_DATA_HOME", data.path().string());
    auto const recorded = data / "lumvexa" / UNDONE_UPDATE_FILE_NAME;
    UndoneUpdate const undone { .version = "1.4.0", .outcome = StartOutcome::Silent, .status = 0, .former_version = std::string(PRODUCT_VERSION) };
    struct Case {
        std::string_view name;
        std::string record;
        std::optional<UndoneUpdate> told;
    };
    // Each record is taken twice. The first call may tell of it, while the second must find
    // nothing, whether the file was removed or refused again.
    for (auto const& [name, record, told] : std::initializer_list<Case> {
             { "this version", undone_update_json(undone).dump(), undone },
             // Another version was installed since: the record tells nothing true any more.
             { "another version", R"({"version":"1.4.0","outcome":"silent","status":0,"former_version":"1.2.0"})", std::nullopt },
             { "not a record", "{", std::nullopt },
             { "too large", std::string(8192, ' '), std::nullopt },
         }) {
        testing::write_text(recorded, record);
        EXPECT_EQ(take_undone_update_record(), told) << name;
        EXPECT_EQ(take_undone_update_record(), std::nullopt) << name;
        // A file larger than any record is left alone, unread.
        EXPECT_EQ(fs::exists(recorded), name == "too large") << name;
    }
    // The oversized file of the last case is still there, and a link cannot be created over an
    // existing name.
    fs::remove(recorded);
    // The link leads to a record that would be valid for this version, so only the link itself can
    // be the reason for the refusal.
    testing::write_text(data / "elsewhere.json", undone_update_json(undone).dump());
    fs::create_symlink(data / "elsewhere.json", recorded);
    EXPECT_EQ(take_undone_update_record(), std::nullopt);
    // Neither reading nor removal may reach through the link to the file behind it.
    EXPECT_TRUE(fs::exists(data / "elsewhere.json"));
}

TEST(FinishUpdate, ReadsOnlyItsOwnRequestAndNotice)
{
    EXPECT_EQ(finish_update_request({ "--finish-update", "1.4.0" }), "1.4.0");
    EXPECT_EQ(finish_update_request({ "--finish-update" }), std::nullopt);
    EXPECT_EQ(finish_update_request({ "a.png", "1.4.0" }), std::nullopt);
    EXPECT_EQ(finish_update_command("/opt/lumvexa/lumvexa.previous", "1.4.0"),
        (std::vector<std::string> { "/opt/lumvexa/lumvexa.previous", "--finish-update", "1.4.0" }));

    EXPECT_EQ(read_undone_update(R"({"version":"1.4.0","outcome":"silent","status":0,"former_version":"1.3.5"})"),
        (UndoneUpdate { .version = "1.4.0", .outcome = StartOutcome::Silent, .status = 0, .former_version = "1.3.5" }));
    // One fault per text: empty, cut off, not an object, an outcome that is never recorded, a
    // version that is no string, no status, and no former version.
    for (auto const* text : { "", "{", "[]", R"({"version":"1.4.0","outcome":"ready","status":0,"former_version":"1.3.5"})",
             R"({"version":1,"outcome":"ended","status":1,"former_version":"1.3.5"})",
             R"({"version":"1.4.0","outcome":"ended","former_version":"1.3.5"})", R"({"version":"1.4.0","outcome":"ended","status":1})" })
        EXPECT_EQ(read_undone_update(text), std::nullopt) << text;
}

} // namespace
} // namespace lumvexa
