#pragma once

// Files dragged from other programs onto a window. GTK's drag-and-drop takes file drags before
// WebKit sees them, so the page never navigates to a dropped file; the page gets the drag as
// events with positions in physical pixels and, on a drop, the local paths.

#include "core/json.h"

#include <functional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace lumvexa::host {

struct FileDrag {
    enum class Kind {
        Enter,
        Over,
        Leave,
        Drop,
    };
    Kind kind;
    double x { 0 };
    double y { 0 };
    std::vector<std::string> paths;
};

// The page's event name and payload {kind, x, y, paths} for a drag.
inline constexpr char const* FILE_DRAG_EVENT = "window:file-drag";
[[nodiscard]] Json file_drag_payload(FileDrag const&);

// The local file paths of a text/uri-list; other schemes are left out.
[[nodiscard]] std::vector<std::string> paths_from_uris(char const* const* uris);

// Reports file drags over `view` to `on_drag` (main thread). Drags of anything but files are left
// to WebKit. The handler lives as long as the view.
void accept_file_drops(WebKitWebView* view, std::function<void(FileDrag const&)> on_drag);

} // namespace lumvexa::host
