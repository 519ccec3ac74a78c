#include "shell/assembly.h"

#include "command_interface/app.h"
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
    testing::ScopedEnv const data("XDG_DATA_HOME", dir.path().string());
    App app;
    testing::FakeHost host;
    host.attach(app);
    create_shared_state(app);
    auto const save = [&](std::string_view language, std::string_view theme) {
        AppState state;
        state.language_mode = language;
        state.theme_mode = theme;
        ASSERT_TRUE(testing::call_command(app, "save_app_state", { { "state", Json(app_state_to_json(state)) } }));
    };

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

} // namespace
} // namespace lumvexa
