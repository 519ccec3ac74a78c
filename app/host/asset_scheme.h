#pragma once

// The `asset://localhost/<percent-encoded absolute path>` scheme: local image files for the pages,
// streamed, readable by canvases (CORS), and only those the scope allows (403 otherwise).

#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace lumvexa::host {

// Whether a page may read the file at `path`; asked for the path as requested and again for the
// path with its links resolved.
using AssetScope = std::function<bool(std::string const& path)>;

void register_asset_scheme(WebKitWebContext* context, AssetScope scope);

} // namespace lumvexa::host
