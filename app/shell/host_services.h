#pragma once

// The desktop as command bodies see it. The host layer implements it over GTK and WebKit;
// tests use fakes. Every method may be called from any thread unless it says otherwise.

#include "core/json.h"

#include <functional>
#include <string>
#include <string_view>

namespace lumvexa {

class HostServices {
public:
    virtual ~HostServices() = default;

    // Runs `job` on the main thread, after the current main-loop iteration.
    virtual void post(std::function<void()> job) = 0;

    // Sends an event to the window `label` (nothing when no such window exists), or to every window.
    virtual void emit_to(std::string_view label, std::string_view event, Json payload) = 0;
    virtual void emit_all(std::string_view event, Json payload) = 0;

    // Shows, unminimises and focuses the window "main" (best effort on X11).
    virtual void show_main_window() = 0;
};

} // namespace lumvexa
