#include "commands/clipboard_auto_pin/auto_pin_menus.h"

#include "command_interface/app.h"
#include "commands/clipboard_auto_pin/auto_pin_shortcut.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::FakeHost;

std::optional<ClipboardAutoPinStatus> status(bool enabled, bool paused)
{
    ClipboardAutoPinStatus status;
    status.enabled = enabled;
    status.paused = paused;
    return status;
}

TEST(AutoPinMenus, TrayMenuFollowsTheState)
{
    struct Case {
        std::optional<ClipboardAutoPinStatus> status;
        char const* line;
        char const* toggle;
        bool toggle_enabled;
    };
    Case const cases[] = {
        { status(true, false), "自动钉图：监听中", "暂停自动钉图", true },
        { status(true, true), "自动钉图：已暂停", "恢复自动钉图", true },
        { status(false, true), "自动钉图：未启用", "启用后可在此暂停/恢复", false },
        { std::nullopt, "自动钉图：未启用", "启用后可在此暂停/恢复", false },
    };
    for (auto const& c : cases) {
        std::vector<TrayMenuEntry> const expected {
            { "clipboard-auto-pin-open-app", "打开 Lumvexa", true, false },
            { "", "", true, true },
            { "", c.line, false, false },
            { "clipboard-auto-pin-toggle-paused", c.toggle, c.toggle_enabled, false },
            { "clipboard-auto-pin-settings", "钉图设置...", true, false },
            { "clipboard-auto-pin-shortcut-settings", "修改自动钉图快捷键...", true, false },
            { "", "", true, true },
            { "clipboard-auto-pin-quit", "退出 Lumvexa", true, false },
        };
        EXPECT_EQ(auto_pin_tray_menu(c.status, InterfaceLanguage::SimplifiedChinese), expected) << c.line;
    }
}

TEST(AutoPinMenus, DockMenuFollowsTheState)
{
    using A = AutoPinMenuAction;
    struct Case {
        std::optional<ClipboardAutoPinStatus> status;
        char const* line;
        char const* toggle;
        bool toggle_enabled;
    };
    Case const cases[] = {
        { status(true, false), "自动钉图：监听中", "暂停自动钉图", true },
        { status(true, true), "自动钉图：已暂停", "恢复自动钉图", true },
        { status(false, false), "自动钉图：未启用", "启用后可在设置中开启", false },
        { std::nullopt, "自动钉图：未启用", "启用后可在设置中开启", false },
    };
    for (auto const& c : cases) {
        std::vector<DockMenuItem> const expected {
            { "打开 Lumvexa", A::OpenApp, true, false },
            { "", std::nullopt, false, true },
            { c.line, std::nullopt, false, false },
            { c.toggle, A::TogglePaused, c.toggle_enabled, false },
            { "自动钉图设置...", A::Settings, true, false },
            { "", std::nullopt, false, true },
            { "退出 Lumvexa", A::Quit, true, false },
        };
        EXPECT_EQ(auto_pin_dock_menu(c.status, InterfaceLanguage::SimplifiedChinese), expected) << c.line;
    }
}

TEST(AutoPinMenus, TrayIdsAndTheirActions)
{
    testing::TempDir data;
    testing::ScopedEnv const data_env("XDG_DATA_HOME", data.path().string());
    FakeHost host;
    App app;
    host.attach(app);
    host.windows.add("main", false);
    struct Case {
        char const* id;
        std::vector<std::string> window_operations;
        std::vector<std::string> events;
        std::optional<int> exit;
    };
    Case const cases[] = {
        { "clipboard-auto-pin-open-app", { "show main", "focus main", "attention main" }, {}, {} },
        { "clipboard-auto-pin-settings", { "show main", "focus main", "attention main" }, { "clipboard-auto-pin:open-settings" }, {} },
        { "clipboard-auto-pin-shortcut-settings", { "show main", "focus main", "attention main" }, { "clipboard-auto-pin:open-settings" }, {} },
        { "clipboard-auto-pin-toggle-paused", {}, {}, {} }, // no controller: nothing
        { "clipboard-auto-pin-quit", {}, {}, 0 },
        { "clipboard-auto-pin", {}, {}, {} },
        { "clipboard-auto-pin-open-app ", {}, {}, {} },
        { "", {}, {}, {} },
    };
    for (auto const& c : cases) {
        host.windows.operations.clear();
        host.events.sent.clear();
        host.desktop.exit_status.reset();
        handle_auto_pin_tray_menu(app, c.id);
        EXPECT_EQ(host.windows.operations, c.window_operations) << c.id;
        std::vector<std::string> events;
        for (auto const& event : host.events.sent)
            events.push_back(event.name);
        EXPECT_EQ(events, c.events) << c.id;
        EXPECT_EQ(host.desktop.exit_status, c.exit) << c.id;
    }

    // With a controller the toggle pauses and resumes, and the tray menu follows.
    app.clipboard_auto_pin = std::make_shared<ClipboardAutoPinController>();
    AppState state;
    state.clipboard_auto_pin_enabled = true;
    state.accepted_legal_revision = "2026-07-01";
    state.language_mode = "zh-Hans";
    ASSERT_TRUE(write_app_state_file(state));
    apply_auto_pin_settings(*app.clipboard_auto_pin, state);
    handle_auto_pin_tray_menu(app, "clipboard-auto-pin-toggle-paused");
    EXPECT_TRUE(read_auto_pin_status(*app.clipboard_auto_pin).paused);
    EXPECT_EQ(host.tray.menu.at(3).text, "恢复自动钉图");
    handle_auto_pin_tray_menu(app, "clipboard-auto-pin-toggle-paused");
    EXPECT_EQ(host.tray.menu.at(3).text, "暂停自动钉图");
}

TEST(AutoPinMenus, RefreshWithoutATrayDoesNothing)
{
    App app;
    EXPECT_TRUE(refresh_auto_pin_tray(app));
}

TEST(AutoPinShortcut, ParsedForTheKeyGrab)
{
    using P = ParsedShortcut;
    struct Case {
        char const* text;
        std::optional<P> parsed;
        char const* error;
    };
    Case const cases[] = {
        { "Ctrl+Alt+A", P { P::Ctrl | P::Alt, "a" }, "" },
        { "alt+ctrl+a", P { P::Ctrl | P::Alt, "a" }, "" },
        { "⌥⌘A", P { P::Alt | P::Super, "a" }, "" },
        { "Option+Alt+a", P { P::Alt, "a" }, "" },
        { "cmd shift k", P { P::Super | P::Shift, "k" }, "" },
        { "Ctrl+F12", P { P::Ctrl, "F12" }, "" },
        { "Ctrl+Shift+7", P { P::Ctrl | P::Shift, "7" }, "" },
        { "Ctrl+Space", P { P::Ctrl, "space" }, "" },
        { "Ctrl+PageDown", P { P::Ctrl, "Page_Down" }, "" },
        { "Ctrl+ArrowUp", P { P::Ctrl, "Up" }, "" },
        { "Ctrl+/", P { P::Ctrl, "slash" }, "" },
        { "Ctrl+`", P { P::Ctrl, "grave" }, "" },
        { "+", std::nullopt, "Invalid shortcut: no key" },
        { "Ctrl+Shift", std::nullopt, "Invalid shortcut: no key" },
        { "Ctrl+F0", std::nullopt, "Invalid shortcut: unknown key \"F0\"" },
        { "Ctrl+F36", std::nullopt, "Invalid shortcut: unknown key \"F36\"" },
        { "Ctrl+Hyper", std::nullopt, "Invalid shortcut: unknown key \"HYPER\"" },
        { "Ctrl+A+B", std::nullopt, "Invalid shortcut: more than one key (A, B)" },
    };
    for (auto const& c : cases) {
        auto const parsed = parse_shortcut(c.text);
        if (c.parsed)
            EXPECT_EQ(parsed.value(), *c.parsed) << c.text;
        else
            EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
    for (auto const* accepted : { "Ctrl+A", "A+Ctrl", "Command+Shift+K", "Ctrl+Ctrl+F5", "Option+é" })
        EXPECT_TRUE(check_shortcut_parts(accepted)) << accepted;
    for (auto const* refused : { "K", "Command", "Command+Shift", "", "F5+K" })
        EXPECT_EQ(check_shortcut_parts(refused).error(), SHORTCUT_NEEDS_MODIFIER_AND_KEY_TEXT) << refused;
}

} // namespace
} // namespace lumvexa
