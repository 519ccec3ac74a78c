#pragma once

// The application's own icon: the default icon of every window and the tray's image.

#include <string>

using GdkPixbuf = struct _GdkPixbuf;

namespace lumvexa::host {

inline constexpr int APP_ICON_SIZE = 32;
inline constexpr char const* APP_ICON_NAME = "lumvexa";

// Straight RGBA rows, compiled in from packaging/icons.
extern unsigned char const APP_ICON_PIXELS[APP_ICON_SIZE * APP_ICON_SIZE * 4];

// The compiled-in icon; the pixbuf lives as long as the process. Main thread.
GdkPixbuf* app_icon();

// Makes the compiled-in icon the default icon of every window. Main thread, after GTK starts.
void use_app_icon_for_windows();

// A folder holding the icon as "lumvexa.png", for icon lookups by name (the tray's); written once
// per run into the user's runtime folder. Empty when it cannot be written.
std::string app_icon_folder();

} // namespace lumvexa::host
