#pragma once

// The built-in configuration of the application: the window that exists from the start and the
// security policy every page runs under. Fixed at build time.

#include "core/result.h"
#include "host/window_spec.h"

#include <string_view>

namespace lumvexa::host {

struct AppContext {
    WindowSpec main_window;
    std::string_view content_security_policy;
};

// Builds the context on a thread of its own with an 8 MiB stack and waits for it. Fails with the
// text to print when the thread cannot be started.
[[nodiscard]] Result<AppContext> build_app_context_on_own_thread();

// The context itself; any thread.
[[nodiscard]] AppContext build_app_context();

} // namespace lumvexa::host
