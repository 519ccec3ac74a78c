#pragma once

// The pages' window facility: bridge calls "window:*" that create, find, place, show, focus, close
// and destroy windows by label, make one full screen, start a drag, and describe monitors. A call
// without "label" acts on the calling window. Every call answers null unless said otherwise, and
// fails with "No window labelled <label>" when the window is gone.
//
//   window:create {label, url, title?, x?, y?, width?, height?, minWidth?, minHeight?, maxWidth?,
//       maxHeight?, decorations?, resizable?, focus?, skipTaskbar?, alwaysOnTop?, visible?,
//       acceptFirstMouse?}   answers once the window exists; fails when the label is taken
//   window:find {label}     answers {label, visible} or null
//   window:destroy, window:close (under the close rule), window:show, window:hide, window:focus,
//   window:fullscreen, window:start-dragging {label?}
//   window:set-position {label?, x, y}, window:set-size {label?, width, height},
//   window:set-max-size {label?, width?, height?} (none: no limit),
//   window:set-decorations {label?, decorations}, window:set-always-on-top {label?, alwaysOnTop},
//   window:set-visible-on-all-workspaces {label?, visible}
//   window:monitor {label?}, window:primary-monitor   answer {x, y, width, height, scaleFactor,
//       workArea: {x, y, width, height}} in physical pixels, or null without a monitor
//   window:keep-view {view}   the calling page's view (an object of at most 64 KiB as JSON), kept in
//       memory in place of the one it kept before, so that the page can show it again should its
//       web process end
//   window:take-view   the calling page's kept view once after its web process ended and the page
//       was loaded again; null on any other call
//
// Positions and sizes are logical pixels. Main thread.

#include "core/json.h"
#include "core/result.h"
#include "host/window_spec.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace lumvexa {
class Reply;
}

namespace lumvexa::host {

class Bridge;
class Windows;

// The largest view a page may keep, as JSON text.
inline constexpr std::size_t KEPT_VIEW_LIMIT = 64 * 1024;

// Reads the options of "window:create"; `url` loses its leading slashes.
[[nodiscard]] Result<WindowSpec> parse_window_spec(Json const& args);

// Answers the window call `name` made by the window `caller`; false when `name` is none.
bool answer_window_call(Windows& windows, std::string_view name, Json const& args, std::string const& caller, Reply& reply);

// Makes every window call a host call of `bridge`.
void add_window_calls(Bridge& bridge, Windows& windows);

} // namespace lumvexa::host
