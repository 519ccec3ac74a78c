#pragma once

// The `app://localhost/` scheme: the embedded interface files, inflated on the fly, with the
// content security policy.

#include "host/embedded_assets.h"

#include <string_view>
#include <webkit2/webkit2.h>

namespace lumvexa::host {

// The embedded file at `path` ("/index.html"); "/" means "/index.html". Nothing when unknown.
[[nodiscard]] EmbeddedAsset const* find_embedded_asset(std::string_view path);

// Registers the scheme on `context`; `policy` must outlive it.
void register_app_scheme(WebKitWebContext* context, std::string_view policy);

} // namespace lumvexa::host
