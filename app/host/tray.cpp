#include "host/tray.h"

#include "host/app_icon.h"
#include "host/main_loop.h"

#include <libayatana-appindicator/app-indicator.h>

namespace lumvexa::host {

namespace {

constexpr char const* ITEM_ID_KEY = "lumvexa-item-id";

} // namespace

IndicatorTray::IndicatorTray(std::string_view id, std::string_view title, std::function<void(std::string const&)> on_activate)
    : m_on_activate(std::move(on_activate))
{
    MainLoop::post_when_idle([this, id = std::string(id), title = std::string(title)] { create_indicator(id, title); });
}

void IndicatorTray::create_indicator(std::string const& id, std::string const& title)
{
    m_indicator = app_indicator_new(id.c_str(), APP_ICON_NAME, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    // The tray host looks the icon up by name: in the installed icon theme, else in this folder.
    if (auto const folder = app_icon_folder(); !folder.empty())
        app_indicator_set_icon_theme_path(m_indicator, folder.c_str());
    app_indicator_set_title(m_indicator, title.c_str());
    app_indicator_set_status(m_indicator, APP_INDICATOR_STATUS_ACTIVE);
    if (!m_menu.empty())
        show_menu();
}

Result<void> IndicatorTray::set_menu(std::vector<TrayMenuEntry> const& entries)
{
    bool const shown = MainLoop::run_and_wait([&] {
        // A menu given before the indicator exists is shown once it does.
        m_menu = entries;
        if (m_indicator)
            show_menu();
    });
    if (!shown)
        return error(MAIN_LOOP_ENDED);
    return {};
}

void IndicatorTray::show_menu()
{
    GtkWidget* menu = gtk_menu_new();
    for (auto const& entry : m_menu) {
        GtkWidget* item = entry.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.text.c_str());
        gtk_widget_set_sensitive(item, entry.enabled);
        if (!entry.separator && !entry.id.empty()) {
            g_object_set_data_full(G_OBJECT(item), ITEM_ID_KEY, g_strdup(entry.id.c_str()), g_free);
            g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer self) {
                auto const* id = static_cast<char const*>(g_object_get_data(G_OBJECT(activated), ITEM_ID_KEY));
                static_cast<IndicatorTray*>(self)->m_on_activate(id);
            }),
                this);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    // The indicator keeps its own reference; the earlier menu goes with it.
    app_indicator_set_menu(m_indicator, GTK_MENU(menu));
}

} // namespace lumvexa::host
