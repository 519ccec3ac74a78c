/*
 * Checks the hooks that create_shared_state sets, by causing the event on one side and reading the
 * effect on the other: a saved language has to reach the tray menu, a reload wait the automation
 * queue.
 */
#include "shell/assembly.h"

#include "command_interface/app.h"
#include "commands/automation/automation_intake.h"
#include "commands/state/app_state.h"
#include "test_support/call_command.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

TEST(Assembly, TrayMenuFollowsALanguageSaveWithoutRestart)
{
    testing::TempDir const dir;
    // Points the data directory at a temporary one, so the saves below stay apart from the user's
    // own state.
    testing::ScopedEnv const data("XDG_DATA_HOME", dir.path().string());
    App app;
    testing::FakeHost host;
    host.attach(app);
    create_shared_state(app);
    auto const save = [&](std::string_view language, std::string_view theme) {
        AppState state;
        state.language_mode = language;
        state.theme_mode = theme;
        // A failed ASSERT leaves only this lambda; the test itself goes on to the checks below.
        ASSERT_TRUE(testing::call_command(app, "save_app_state", { { "state", Json(app_state_to_json(state)) } }));
    };

    // The fake host counts the menus set: 1 after this save, still 1 after the one that changes
    // the theme, 2 after the switch to English.
    save("zh-Hant", "light");
    ASSERT_EQ(host.tray.menus_set, 1);
    EXPECT_EQ(host.tray.menu.front().text, "打開 Lumvexa");

    // A save that keeps the language leaves the menu alone.
    save("zh-Hant", "dark");
    EXPECT_EQ(host.tray.menus_set, 1);

    save("en", "dark");
    ASSERT_EQ(host.tray.menus_set, 2);
    EXPECT_EQ(host.tray.menu.front().text, "Open Lumvexa");
}

// The host reports the reload message through the hook; the automation queue must hear of it.
TEST(Assembly, TheReloadWaitReachesTheAutomationQueue)
{
    testing::TempDir const dir;
    testing::ScopedEnv const data("XDG_DATA_HOME", dir.path().string());
    App app;
    create_shared_state(app);
    ASSERT_TRUE(app.reload_wait_changed);
    app.reload_wait_changed(app, true);
    EXPECT_TRUE(app.pending_automation_requests->pages_wait_for_reload());
    app.reload_wait_changed(app, false);
    EXPECT_FALSE(app.pending_automation_requests->pages_wait_for_reload());
}

} // namespace
} // namespace lumvexa
