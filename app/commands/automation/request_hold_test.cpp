#include "commands/automation/request_hold.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumvexa {
namespace {

namespace fs = std::filesystem;

std::string status_text(std::string const& held)
{
    return R"({"held":")" + held + R"(","pid":)" + std::to_string(::getpid()) + "}";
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
    record_automation_hold(ack, AutomationHold::Reload);
    EXPECT_EQ(testing::read_text(held), status_text("reload"));
    record_automation_hold(ack, AutomationHold::Running);
    EXPECT_EQ(testing::read_text(held), status_text("running"));
    record_automation_hold(ack, std::nullopt);
    EXPECT_FALSE(fs::exists(held));
    EXPECT_FALSE(fs::exists(ack));
    record_automation_hold(folder / "result", AutomationHold::Terms);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 0);
}

} // namespace
} // namespace lumvexa
