#include "shell/startup.h"

#include "shell/app.h"
#include "test_support/fake_host.h"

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

} // namespace
} // namespace lumvexa
