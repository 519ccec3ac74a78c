#include "shell/startup.h"

#include "commands/automation/automation_intake.h"
#include "shell/app.h"
#include "core/files.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

TEST(Startup, LegalRevisionGate)
{
    for (auto [accepted, meets] : std::initializer_list<std::pair<char const*, bool>> {
             { "2026-07-01", true }, { "  2026-07-01\n", true }, { "2027-01-01", true }, { "2026-07-01b", true },
             { "2026-06-30", false }, { "", false }, { "   ", false }, { "2026", false }, { "2026-07-0", false } }) {
        SCOPED_TRACE(accepted);
        EXPECT_EQ(meets_required_legal_revision(accepted), meets);
    }
}

TEST(Startup, GatedSettingsLeaveTheFileAlone)
{
    testing::TempDir data;
    testing::ScopedEnv const xdg("XDG_DATA_HOME", data.path().string());
    for (auto [revision, kept] : std::initializer_list<std::pair<char const*, bool>> { { "2026-06-30", false }, { " 2026-07-01 ", true } }) {
        std::string const text = std::string(R"({"clipboard_auto_pin_enabled":true,"clipboard_auto_pin_paused":true,"accepted_legal_revision":")") + revision + "\"}";
        testing::write_text(*app_data_path("state.json"), text);
        AppState const settings = read_settings_for_start();
        EXPECT_EQ(settings.clipboard_auto_pin_enabled, kept);
        EXPECT_EQ(settings.clipboard_auto_pin_paused, kept);
        EXPECT_EQ(testing::read_text(*app_data_path("state.json")), text);
    }
}

TEST(Startup, AutomationRequestFlag)
{
    using Arguments = std::vector<std::string>;
    struct Case {
        Arguments arguments;
        std::optional<std::string> path;
    };
    std::string const flag(AUTOMATION_REQUEST_FLAG);
    for (auto const& [arguments, path] : std::initializer_list<Case> {
             { { "lumvexa" }, std::nullopt },
             { { "lumvexa", flag, "/r.json" }, "/r.json" },
             { { "lumvexa", flag }, std::nullopt },
             { { "lumvexa", "a.png", flag, "/r.json", flag, "/s.json" }, "/r.json" },
             { { "lumvexa", flag, flag, "/s.json" }, flag },
             { { "lumvexa", flag + "=x", "/r.json" }, std::nullopt } }) {
        EXPECT_EQ(find_automation_request_path(arguments), path);
    }
}

TEST(Startup, WithoutAutomationQueueOnlyTheFirstLaunchShowsTheMainWindow)
{
    testing::FakeHost host;
    host.windows["main"] = false;
    App app;
    app.host = &host;
    handle_second_instance(app, { "lumvexa" }, "/");
    EXPECT_FALSE(host.windows["main"]);
    take_launch_arguments(app, { "lumvexa" }, Launch::First);
    EXPECT_TRUE(host.windows["main"]);
}

TEST(Startup, AnUnreadableRequestEndsOnlyTheFirstLaunchsIntake)
{
    testing::TempDir cache;
    testing::ScopedEnv const cache_env("LUMVEXA_CACHE_DIR", cache.path().string());
    std::string const missing = (cache / "missing.json").string();
    struct Case {
        std::vector<std::string> arguments;
        Launch launch;
        bool shown;
    };
    for (auto const& [arguments, launch, shown] : std::initializer_list<Case> {
             { { "lumvexa" }, Launch::First, true },
             { { "lumvexa" }, Launch::Later, true },
             { { "lumvexa", std::string(AUTOMATION_REQUEST_FLAG), missing }, Launch::First, false },
             { { "lumvexa", std::string(AUTOMATION_REQUEST_FLAG), missing }, Launch::Later, true },
             { { "lumvexa", std::string(AUTOMATION_REQUEST_FLAG) }, Launch::First, true } }) {
        testing::FakeHost host;
        host.windows["main"] = false;
        App app;
        app.host = &host;
        app.pending_automation_requests = std::make_shared<PendingAutomationRequests>();
        take_launch_arguments(app, arguments, launch);
        EXPECT_EQ(host.windows["main"], shown);
    }
}

} // namespace
} // namespace lumvexa
