#pragma once

// Events from the native side to the pages. The host implements it over WebKit; tests record them.

#include "core/json.h"

#include <string_view>

namespace lumvexa {

class Events {
public:
    virtual ~Events() = default;

    // Sends an event to the window `label`, or to every window. Events wait for the page to load.
    // Any thread.
    virtual void emit_to(std::string_view label, std::string_view event, Json payload) = 0;
    virtual void emit_all(std::string_view event, Json payload) = 0;
};

} // namespace lumvexa
