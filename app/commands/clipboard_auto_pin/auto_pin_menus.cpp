#include "commands/clipboard_auto_pin/auto_pin_menus.h"

#include "command_interface/app.h"
#include "command_interface/desktop_service.h"
#include "command_interface/events.h"
#include "command_interface/window_control.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"

#include <array>
#include <utility>

namespace lumvexa {

namespace {

constexpr std::string_view OPEN_APP_ID = "clipboard-auto-pin-open-app";
constexpr std::string_view TOGGLE_PAUSED_ID = "clipboard-auto-pin-toggle-paused";
constexpr std::string_view SETTINGS_ID = "clipboard-auto-pin-settings";
constexpr std::string_view SHORTCUT_SETTINGS_ID = "clipboard-auto-pin-shortcut-settings";
constexpr std::string_view QUIT_ID = "clipboard-auto-pin-quit";

constexpr std::array<std::pair<std::string_view, AutoPinMenuAction>, 5> TRAY_ACTIONS { {
    { OPEN_APP_ID, AutoPinMenuAction::OpenApp },
    { TOGGLE_PAUSED_ID, AutoPinMenuAction::TogglePaused },
    { SETTINGS_ID, AutoPinMenuAction::Settings },
    { SHORTCUT_SETTINGS_ID, AutoPinMenuAction::Settings },
    { QUIT_ID, AutoPinMenuAction::Quit },
} };

struct StateLines {
    std::string_view status;
    std::string_view toggle;
    bool toggle_enabled;
};

// The status line and the toggle line; `off_toggle` is the toggle's text while auto-pin is off.
StateLines state_lines(std::optional<ClipboardAutoPinStatus> const& status, std::string_view off_toggle)
{
    if (!status || !status->enabled)
        return { "自动钉图：未启用", off_toggle, false };
    if (status->paused)
        return { "自动钉图：已暂停", "恢复自动钉图", true };
    return { "自动钉图：监听中", "暂停自动钉图", true };
}

} // namespace

std::vector<TrayMenuEntry> auto_pin_tray_menu(std::optional<ClipboardAutoPinStatus> const& status)
{
    auto const lines = state_lines(status, "启用后可在此暂停/恢复");
    TrayMenuEntry const separator { .separator = true };
    return {
        { std::string(OPEN_APP_ID), "打开 Lumvexa", true, false },
        separator,
        { "", std::string(lines.status), false, false },
        { std::string(TOGGLE_PAUSED_ID), std::string(lines.toggle), lines.toggle_enabled, false },
        { std::string(SETTINGS_ID), "钉图设置...", true, false },
        { std::string(SHORTCUT_SETTINGS_ID), "修改自动钉图快捷键...", true, false },
        separator,
        { std::string(QUIT_ID), "退出 Lumvexa", true, false },
    };
}

std::optional<AutoPinMenuAction> auto_pin_tray_action(std::string_view id)
{
    for (auto const& [item, action] : TRAY_ACTIONS) {
        if (item == id)
            return action;
    }
    return std::nullopt;
}

std::vector<DockMenuItem> auto_pin_dock_menu(std::optional<ClipboardAutoPinStatus> const& status)
{
    auto const lines = state_lines(status, "启用后可在设置中开启");
    DockMenuItem const separator { .enabled = false, .separator = true };
    return {
        { "打开 Lumvexa", AutoPinMenuAction::OpenApp, true, false },
        separator,
        { std::string(lines.status), std::nullopt, false, false },
        { std::string(lines.toggle), AutoPinMenuAction::TogglePaused, lines.toggle_enabled, false },
        { "自动钉图设置...", AutoPinMenuAction::Settings, true, false },
        separator,
        { "退出 Lumvexa", AutoPinMenuAction::Quit, true, false },
    };
}

void run_auto_pin_menu_action(App& app, AutoPinMenuAction action)
{
    switch (action) {
    case AutoPinMenuAction::OpenApp:
        show_main_window(app);
        return;
    case AutoPinMenuAction::TogglePaused:
        if (auto const controller = app.clipboard_auto_pin)
            (void)toggle_auto_pin_paused(app, *controller);
        return;
    case AutoPinMenuAction::Settings:
        show_main_window(app);
        if (app.windows && app.events && app.windows->window_exists(MAIN_WINDOW_LABEL))
            app.events->emit_all(AUTO_PIN_OPEN_SETTINGS_EVENT, nullptr);
        return;
    case AutoPinMenuAction::Quit:
        if (app.desktop)
            app.desktop->exit(0);
        return;
    }
}

void handle_auto_pin_tray_menu(App& app, std::string_view id)
{
    if (auto const action = auto_pin_tray_action(id))
        run_auto_pin_menu_action(app, *action);
}

Result<void> refresh_auto_pin_tray(App& app)
{
    if (!app.tray)
        return {};
    std::optional<ClipboardAutoPinStatus> status;
    if (app.clipboard_auto_pin)
        status = read_auto_pin_status(*app.clipboard_auto_pin);
    return app.tray->set_menu(auto_pin_tray_menu(status));
}

} // namespace lumvexa
