/*
 * Tests the status file from both ends: which hold is chosen, where the file lies, what is written
 * and removed, and what is read back from good, stale and malformed texts. The tests use the
 * running test process as the holder, so its own process id and start time stand for a live
 * application, and small changes to them for one that has ended.
 */
#include "commands/automation/request_hold.h"
#include "core/process.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumvexa {
namespace {

namespace fs = std::filesystem;

// Spells the file out byte for byte, in compact form with the keys in the order held, pid,
// start_time, because the recording test compares text. It needs own_start_time() to have a value.
std::string status_text(std::string const& held)
{
    return R"({"held":")" + held + R"(","pid":)" + std::to_string(::getpid()) + R"(,"start_time":)" + std::to_string(*own_start_time()) + "}";
}

TEST(RequestHold, TheReloadComesBeforeTheTerms)
{
    struct Case {
        bool waiting_for_reload;
        bool terms_accepted;
        AutomationHold hold;
    };
    for (auto const& c : std::initializer_list<Case> {
             { false, true, AutomationHold::Queued },
             { false, false, AutomationHold::Terms },
             { true, true, AutomationHold::Reload },
             { true, false, AutomationHold::Reload },
         }) {
        EXPECT_EQ(automation_hold(c.waiting_for_reload, c.terms_accepted), c.hold) << c.waiting_for_reload << c.terms_accepted;
    }
}

TEST(RequestHold, TheStatusFileLiesBesideTheAckFile)
{
    EXPECT_EQ(automation_held_path_for("/r/17-show.ack.json"), fs::path("/r/17-show.held"));
    // The suffix alone leaves no stem to name a status file after.
    EXPECT_EQ(automation_held_path_for("/r/.ack.json"), std::nullopt);
    EXPECT_EQ(automation_held_path_for("/r/17-show.json"), std::nullopt);
    EXPECT_EQ(automation_held_path_for("/r/result"), std::nullopt);
}

TEST(RequestHold, RecordingWritesAndRemovesTheStatus)
{
    testing::TempDir folder;
    auto const ack = folder / "1-show.ack.json";
    auto const held = folder / "1-show.held";
    record_automation_hold(ack, AutomationHold::Terms);
    EXPECT_EQ(testing::read_text(held), status_text("terms"));
    // The file from the step before is still there, so this checks that a new hold replaces the
    // old text.
    record_automation_hold(ack, AutomationHold::Reload);
    EXPECT_EQ(testing::read_text(held), status_text("reload"));
    record_automation_hold(ack, AutomationHold::Running);
    EXPECT_EQ(testing::read_text(held), status_text("running"));
    record_automation_hold(ack, std::nullopt);
    EXPECT_FALSE(fs::exists(held));
    // Recording derives its path from the ACK path but must not create the ACK file itself.
    EXPECT_FALSE(fs::exists(ack));
    // "result" has no ACK suffix and so no status file; the count of 0 entries shows that nothing
    // was written under another name either.
    record_automation_hold(folder / "result", AutomationHold::Terms);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 0);
}

TEST(RequestHold, AStatusIsReadBackWithWhetherItsProcessRuns)
{
    testing::TempDir folder;
    auto const held = folder / "1-show.held";
    std::string const pid = std::to_string(::getpid());
    std::string const start = std::to_string(*own_start_time());
    struct Case {
        std::string text;
        std::optional<std::pair<AutomationHold, bool>> status;
    };
    // Appending "1" to the start time gives another number (98765 becomes 987651), so the live
    // process id no longer counts as the holder. Without a start time the id alone decides. Ids
    // that name no running process, 2147483647 and 0, still give a hold, with `holder_runs` false.
    // An unknown hold word, a missing or quoted id, a negative start time and broken JSON give no
    // status at all.
    for (auto const& c : std::initializer_list<Case> {
             { status_text("queued"), std::pair { AutomationHold::Queued, true } },
             { R"({"held":"running","pid":)" + pid + "}", std::pair { AutomationHold::Running, true } },
             { R"({"held":"running","pid":)" + pid + R"(,"start_time":)" + start + "1}", std::pair { AutomationHold::Running, false } },
             { R"({"held":"terms","pid":2147483647})", std::pair { AutomationHold::Terms, false } },
             { R"({"held":"terms","pid":0})", std::pair { AutomationHold::Terms, false } },
             { R"({"held":"running"})", std::nullopt },
             { R"({"held":"later","pid":)" + pid + "}", std::nullopt },
             { R"({"held":"running","pid":)" + pid + R"(,"start_time":-1})", std::nullopt },
             { R"({"held":"running","pid":"1"})", std::nullopt },
             { "{", std::nullopt },
         }) {
        testing::write_text(held, c.text);
        auto const status = read_automation_hold(held);
        // ASSERT ends the test on a mismatch, so `c.status` is not dereferenced below when it is
        // empty.
        ASSERT_EQ(status.has_value(), c.status.has_value()) << c.text;
        if (status) {
            EXPECT_EQ(status->hold, c.status->first) << c.text;
            EXPECT_EQ(status->holder_runs, c.status->second) << c.text;
        }
    }
    // The name must be free before the link can be created. The link's target holds a valid
    // status, so the refusal can come only from its being a link.
    fs::remove(held);
    testing::write_text(folder / "elsewhere", status_text("queued"));
    fs::create_symlink(folder / "elsewhere", held);
    EXPECT_EQ(read_automation_hold(held).has_value(), false) << "a link is not followed";
}

} // namespace
} // namespace lumvexa
