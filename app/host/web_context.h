#pragma once

// The one web context of the process: website data (the pages' local storage) kept under the data
// folder and shared by every window, the app: and asset: schemes, and — only behind the test
// switch — WebDriver automation.

#include "host/asset_scheme.h"

#include <functional>
#include <string_view>
#include <webkit2/webkit2.h>

namespace lumvexa::host {

// True when LUMVEXA_WEBDRIVER is "1": the test switch that lets WebDriver drive the application.
[[nodiscard]] bool webdriver_switch_on();

// Chooses how the web views render, before any thread starts: without a GPU (no DRM render node)
// they paint in software instead of compositing through Mesa's software GL, which costs about
// 90 MiB for the first window and 60 MiB for each further one and draws large images no faster.
// WebKit's own rendering variables, when set, decide instead (WEBKIT_DISABLE_COMPOSITING_MODE=0
// keeps compositing).
void choose_rendering();

struct WebContextOptions {
    std::string_view content_security_policy;
    AssetScope asset_scope;
    // With automation on, the view a WebDriver session drives: the existing main view.
    std::function<WebKitWebView*()> automation_view;
};

// Main thread; the context lives until the process ends.
[[nodiscard]] WebKitWebContext* create_web_context(WebContextOptions options);

} // namespace lumvexa::host
