#pragma once

// The tray icon over an Ayatana application indicator (the StatusNotifier protocol). Where no tray
// host runs the indicator stays unconnected and nothing is shown; nothing fails.

#include "command_interface/tray_service.h"

#include <functional>
#include <string>
#include <string_view>

using AppIndicator = struct _AppIndicator;

namespace lumvexa::host {

class IndicatorTray final : public Tray {
public:
    // Creates the icon `id` with the tooltip `title` once the main thread is idle (connecting to the
    // tray host takes a while, which the first window does not wait for); `on_activate` runs on the
    // main thread with the id of the clicked item. Main thread.
    IndicatorTray(std::string_view id, std::string_view title, std::function<void(std::string const&)> on_activate);

    Result<void> set_menu(std::vector<TrayMenuEntry> const& entries) override;

private:
    void create_indicator(std::string const& id, std::string const& title);
    void show_menu();

    AppIndicator* m_indicator { nullptr };
    std::vector<TrayMenuEntry> m_menu;
    std::function<void(std::string const&)> m_on_activate;
};

} // namespace lumvexa::host
