/*
 * Builds the tray and Dock menus from the auto-pin status and the interface language, and carries
 * out what a click on them asks for. Both menus take their status and toggle lines from one
 * helper, so they agree on the state. A tray click arrives as an item id, is looked up as an
 * action and then runs; a Dock item holds its action directly. The menus are snapshots: the tray
 * shows a new state or language only after refresh_auto_pin_tray() has set its menu again.
 */
#include "commands/clipboard_auto_pin/auto_pin_menus.h"

#include "command_interface/app.h"
#include "command_interface/desktop_service.h"
#include "command_interface/events.h"
#include "command_interface/window_control.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"
#include "core/text.h"

#include <array>
#include <utility>

namespace lumvexa {

namespace {

// These ids go out with the tray menu and come back with a click, so an id used in
// auto_pin_tray_menu() needs its entry in TRAY_ACTIONS, or the click does nothing.
constexpr std::string_view OPEN_APP_ID = "clipboard-auto-pin-open-app";
constexpr std::string_view TOGGLE_PAUSED_ID = "clipboard-auto-pin-toggle-paused";
constexpr std::string_view SETTINGS_ID = "clipboard-auto-pin-settings";
constexpr std::string_view SHORTCUT_SETTINGS_ID = "clipboard-auto-pin-shortcut-settings";
constexpr std::string_view QUIT_ID = "clipboard-auto-pin-quit";

// Two ids share the Settings action because the tray has two items that open the settings. The
// status line and the separators have no entry here.
constexpr std::array<std::pair<std::string_view, AutoPinMenuAction>, 5> TRAY_ACTIONS { {
    { OPEN_APP_ID, AutoPinMenuAction::OpenApp },
    { TOGGLE_PAUSED_ID, AutoPinMenuAction::TogglePaused },
    { SETTINGS_ID, AutoPinMenuAction::Settings },
    { SHORTCUT_SETTINGS_ID, AutoPinMenuAction::Settings },
    { QUIT_ID, AutoPinMenuAction::Quit },
} };

// The menus' texts in one interface language.
struct MenuTexts {
    std::string_view open_app;
    std::string_view listening;
    std::string_view paused;
    std::string_view off;
    std::string_view pause;
    std::string_view resume;
    // The two off texts take the toggle's place while auto-pin is off, when the item is disabled.
    // They differ between tray and Dock.
    std::string_view tray_off_toggle;
    std::string_view dock_off_toggle;
    std::string_view pin_settings;
    std::string_view shortcut_settings;
    std::string_view dock_settings;
    std::string_view quit;
    // Why a copied picture was not pinned: the reasons the interface gives for a picture, and any
    // other failure's text in {reason}.
    image_core::ImageFailureTexts picture;
    // `{reason}` is filled in by auto_pin_failure_notice(); a translation must keep the
    // placeholder as it is.
    std::string_view not_pinned;
};

// The picture reasons are image_core's own English texts, so an English notice equals what
// ImageFailure::text() gives without an argument.
constexpr MenuTexts ENGLISH_TEXTS {
    .open_app = "Open Lumvexa",
    .listening = "Auto pin: listening",
    .paused = "Auto pin: paused",
    .off = "Auto pin: not enabled",
    .pause = "Pause auto pin",
    .resume = "Resume auto pin",
    .tray_off_toggle = "Enable it to pause/resume here",
    .dock_off_toggle = "Enable it in the settings",
    .pin_settings = "Pin settings...",
    .shortcut_settings = "Change the auto pin shortcut...",
    .dock_settings = "Auto pin settings...",
    .quit = "Quit Lumvexa",
    .picture = image_core::ENGLISH_FAILURE_TEXTS,
    .not_pinned = "Auto pin could not pin the copied image: {reason}",
};

// The picture texts must match the interface's dictionary word for word, which a test checks, and
// must keep {width}, {height} and {limit} for the numbers.
constexpr MenuTexts SIMPLIFIED_CHINESE_TEXTS {
    .open_app = "打开 Lumvexa",
    .listening = "自动钉图：监听中",
    .paused = "自动钉图：已暂停",
    .off = "自动钉图：未启用",
    .pause = "暂停自动钉图",
    .resume = "恢复自动钉图",
    .tray_off_toggle = "启用后可在此暂停/恢复",
    .dock_off_toggle = "启用后可在设置中开启",
    .pin_settings = "钉图设置...",
    .shortcut_settings = "修改自动钉图快捷键...",
    .dock_settings = "自动钉图设置...",
    .quit = "退出 Lumvexa",
    .picture = { .too_large = "{width} × {height} 超过了 {limit} 百万像素的上限", .not_readable = "无法读取", .damaged = "无法解码" },
    .not_pinned = "自动钉图无法钉住复制的图片：{reason}",
};

constexpr MenuTexts TRADITIONAL_CHINESE_TEXTS {
    .open_app = "打開 Lumvexa",
    .listening = "自動釘圖：監聽中",
    .paused = "自動釘圖：已暫停",
    .off = "自動釘圖：未啟用",
    .pause = "暫停自動釘圖",
    .resume = "恢復自動釘圖",
    .tray_off_toggle = "啟用後可在此暫停/恢復",
    .dock_off_toggle = "啟用後可在設定中開啟",
    .pin_settings = "釘圖設定...",
    .shortcut_settings = "修改自動釘圖快捷鍵...",
    .dock_settings = "自動釘圖設定...",
    .quit = "結束 Lumvexa",
    .picture = { .too_large = "{width} × {height} 超過了 {limit} 百萬像素的上限", .not_readable = "無法讀取", .damaged = "無法解碼" },
    .not_pinned = "自動釘圖無法釘住複製的圖片：{reason}",
};

// English is also the fallback for a value outside the enumeration. With no default label, the
// compiler can warn when a new language lacks its case.
MenuTexts const& menu_texts(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::SimplifiedChinese: return SIMPLIFIED_CHINESE_TEXTS;
    case InterfaceLanguage::TraditionalChinese: return TRADITIONAL_CHINESE_TEXTS;
    case InterfaceLanguage::English: break;
    }
    return ENGLISH_TEXTS;
}

// The views point into the constant text tables above or at string literals, so they stay valid
// after the helper returns.
struct StateLines {
    std::string_view status;
    std::string_view toggle;
    bool toggle_enabled;
};

// The status line and the toggle line; `off_toggle` is the toggle's text while auto-pin is off.
StateLines state_lines(std::optional<ClipboardAutoPinStatus> const& status, InterfaceLanguage language, std::string_view off_toggle)
{
    auto const line = auto_pin_status_line(status, language);
    // Off wins over paused: a status with `enabled` false and `paused` true gets the off text and
    // a disabled toggle, just like no status at all.
    if (!status || !status->enabled)
        return { line, off_toggle, false };
    auto const& texts = menu_texts(language);
    // The toggle names what a click will do, not the present state: while paused it offers to
    // resume.
    return { line, status->paused ? texts.resume : texts.pause, true };
}

} // namespace

std::string_view auto_pin_status_line(std::optional<ClipboardAutoPinStatus> const& status, InterfaceLanguage language)
{
    auto const& texts = menu_texts(language);
    // The same test as in state_lines(); the two must agree, or the status line and the toggle
    // would contradict each other.
    if (!status || !status->enabled)
        return texts.off;
    return status->paused ? texts.paused : texts.listening;
}

std::string auto_pin_failure_notice(std::optional<image_core::ImageFailure> const& reason, std::string_view text, InterfaceLanguage language)
{
    auto const& texts = menu_texts(language);
    // With a reason, `text` is not used, so the notice is wholly in the interface language.
    // Otherwise `text` is inserted as it came, whatever its language: "Pin window creation did not
    // return." stays English inside a Chinese sentence.
    if (reason)
        return reason->text(texts.picture);
    return fill_in(texts.not_pinned, { { "reason", text } });
}

// The last two values of an entry are whether it is enabled and whether it is a separator. The
// status line has an empty id and is disabled, so it shows the state but leads to no action. The
// toggle is the fourth entry, index 3, and a test reads it there.
std::vector<TrayMenuEntry> auto_pin_tray_menu(std::optional<ClipboardAutoPinStatus> const& status, InterfaceLanguage language)
{
    auto const& texts = menu_texts(language);
    auto const lines = state_lines(status, language, texts.tray_off_toggle);
    TrayMenuEntry const separator { .separator = true };
    return {
        { std::string(OPEN_APP_ID), std::string(texts.open_app), true, false },
        separator,
        { "", std::string(lines.status), false, false },
        { std::string(TOGGLE_PAUSED_ID), std::string(lines.toggle), lines.toggle_enabled, false },
        { std::string(SETTINGS_ID), std::string(texts.pin_settings), true, false },
        { std::string(SHORTCUT_SETTINGS_ID), std::string(texts.shortcut_settings), true, false },
        separator,
        { std::string(QUIT_ID), std::string(texts.quit), true, false },
    };
}

std::optional<AutoPinMenuAction> auto_pin_tray_action(std::string_view id)
{
    // The match is exact: an id with a trailing blank, or the tray icon's own id, finds nothing.
    for (auto const& [item, action] : TRAY_ACTIONS) {
        if (item == id)
            return action;
    }
    return std::nullopt;
}

// Unlike the tray menu, this one has a single settings item, and its separators are marked
// disabled.
std::vector<DockMenuItem> auto_pin_dock_menu(std::optional<ClipboardAutoPinStatus> const& status, InterfaceLanguage language)
{
    auto const& texts = menu_texts(language);
    auto const lines = state_lines(status, language, texts.dock_off_toggle);
    DockMenuItem const separator { .enabled = false, .separator = true };
    return {
        { std::string(texts.open_app), AutoPinMenuAction::OpenApp, true, false },
        separator,
        { std::string(lines.status), std::nullopt, false, false },
        { std::string(lines.toggle), AutoPinMenuAction::TogglePaused, lines.toggle_enabled, false },
        { std::string(texts.dock_settings), AutoPinMenuAction::Settings, true, false },
        separator,
        { std::string(texts.quit), AutoPinMenuAction::Quit, true, false },
    };
}

void run_auto_pin_menu_action(App& app, AutoPinMenuAction action)
{
    switch (action) {
    case AutoPinMenuAction::OpenApp:
        show_main_window(app);
        return;
    case AutoPinMenuAction::TogglePaused:
        // The local copy of the pointer keeps the controller alive until the toggle is done, even
        // if the application lets go of it meanwhile.
        if (auto const controller = app.clipboard_auto_pin)
            (void)toggle_auto_pin_paused(app, *controller);
        return;
    case AutoPinMenuAction::Settings:
        // The window is shown before the event is sent, and the event goes out only if the main
        // window then exists, since it is that window's page that opens the settings.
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
    // Unknown ids are dropped without a message.
    if (auto const action = auto_pin_tray_action(id))
        run_auto_pin_menu_action(app, *action);
}

Result<void> refresh_auto_pin_tray(App& app)
{
    // Having no tray counts as success, so callers need not check for one first.
    if (!app.tray)
        return {};
    // Stays empty without a controller, which gives the menu of auto-pin off with its toggle
    // disabled.
    std::optional<ClipboardAutoPinStatus> status;
    if (app.clipboard_auto_pin)
        status = read_auto_pin_status(*app.clipboard_auto_pin);
    return app.tray->set_menu(auto_pin_tray_menu(status, current_interface_language()));
}

} // namespace lumvexa
