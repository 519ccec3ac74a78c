#pragma once

// The auto-pin menus outside the windows: the tray icon's menu and the application menu of the
// Dock (a model only: no Linux desktop shows one; the tray carries the same actions). Both lead to
// the same four actions. Their texts, and those of auto-pin's notifications, are in the interface
// language.

#include "command_interface/tray_service.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "commands/state/interface_language.h"
#include "image_core/image_failure.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct App;

enum class AutoPinMenuAction {
    OpenApp,
    TogglePaused,
    Settings,
    Quit,
};

inline constexpr std::string_view AUTO_PIN_TRAY_ID = "clipboard-auto-pin";
inline constexpr std::string_view AUTO_PIN_OPEN_SETTINGS_EVENT = "clipboard-auto-pin:open-settings";

// The status line of the menus: listening, paused or off (also without a status); also the
// notification of a pause or resume.
[[nodiscard]] std::string_view auto_pin_status_line(std::optional<ClipboardAutoPinStatus> const& status, InterfaceLanguage language);

// The notification of a copied picture that was not pinned: the picture's `reason` when it has one,
// else the failure's `text` after a line that says what failed.
[[nodiscard]] std::string auto_pin_failure_notice(std::optional<image_core::ImageFailure> const& reason, std::string_view text, InterfaceLanguage language);

// The tray menu for a status; without one (no controller) as for auto-pin off.
[[nodiscard]] std::vector<TrayMenuEntry> auto_pin_tray_menu(std::optional<ClipboardAutoPinStatus> const& status, InterfaceLanguage language);

// The action of a tray menu item id; nothing for the status line and unknown ids.
[[nodiscard]] std::optional<AutoPinMenuAction> auto_pin_tray_action(std::string_view id);

struct DockMenuItem {
    std::string title {};
    std::optional<AutoPinMenuAction> action {};
    bool enabled { true };
    bool separator { false };

    bool operator==(DockMenuItem const&) const = default;
};

inline constexpr std::string_view DOCK_MENU_TITLE = "Lumvexa";

// The Dock menu for a status; without one as for auto-pin off.
[[nodiscard]] std::vector<DockMenuItem> auto_pin_dock_menu(std::optional<ClipboardAutoPinStatus> const& status, InterfaceLanguage language);

// Runs a menu action: shows the main window; toggles pause (nothing without a controller); shows
// the main window and asks its page to open the settings; or quits with status 0.
void run_auto_pin_menu_action(App&, AutoPinMenuAction);

// A click on a tray menu item, by its id.
void handle_auto_pin_tray_menu(App&, std::string_view id);

// Gives the tray icon the menu of the current status; nothing without a tray icon. Fails with the
// tray's text.
[[nodiscard]] Result<void> refresh_auto_pin_tray(App&);

} // namespace lumvexa
