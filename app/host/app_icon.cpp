/*
 * Wraps the compiled-in pixels in one shared pixbuf and hands it out as GTK's default window icon
 * or as a PNG file.
 */
#include "host/app_icon.h"

#include "core/files.h"
#include <gtk/gtk.h>

namespace lumvexa::host {

GdkPixbuf* app_icon()
{
    // Built at the first call. The pixels are referenced, not copied, and need no release function
    // because the array is static; a row takes 32 * 4 = 128 bytes.
    static GdkPixbuf* const icon = gdk_pixbuf_new_from_data(APP_ICON_PIXELS, GDK_COLORSPACE_RGB, TRUE, 8, APP_ICON_SIZE,
        APP_ICON_SIZE, APP_ICON_SIZE * 4, nullptr, nullptr);
    return icon;
}

void use_app_icon_for_windows()
{
    gtk_window_set_default_icon(app_icon());
}

std::string app_icon_folder()
{
    fs::path const runtime = g_get_user_runtime_dir();
    fs::path const folder = runtime / "lumvexa-icons";
    if (!ensure_directory(runtime) || !ensure_private_folder(folder))
        return {};
    auto const file = folder / (std::string(APP_ICON_NAME) + ".png");
    GError* error = nullptr;
    if (!gdk_pixbuf_save(app_icon(), file.c_str(), "png", &error, nullptr)) {
        g_clear_error(&error);
        return {};
    }
    return folder.string();
}

} // namespace lumvexa::host
