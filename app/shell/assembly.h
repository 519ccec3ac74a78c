#pragma once

// The parts the host assembles the application from.

#include <string>
#include <string_view>

namespace lumvexa {

struct App;
struct ParsedShortcut;

// The tray icon the host creates, with its tooltip.
inline constexpr std::string_view TRAY_ICON_ID = "clipboard-auto-pin";
inline constexpr std::string_view TRAY_ICON_TITLE = "Lumvexa";

// The shared state objects of App, in their order, and its hooks between modules. Owners that are
// not built yet leave their slot empty.
void create_shared_state(App& app);

// The files pages may read through the asset scheme: supported image files only.
[[nodiscard]] bool is_servable_asset(std::string const& path);

// A press of the global shortcut, and a click on a tray menu item. Main thread.
void handle_shortcut_press(App& app, ParsedShortcut const& pressed);
void handle_tray_menu_item(App& app, std::string_view id);

} // namespace lumvexa
