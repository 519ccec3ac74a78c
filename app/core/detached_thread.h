#pragma once

// Fire-and-forget threads whose failures never escape: for short waits and watchers nobody joins.

#include "core/result.h"

#include <functional>
#include <string_view>

namespace lumvexa {

// Runs `body` on a new detached thread. Anything the body throws is written to standard error as
// one line naming `name`, and dropped. Fails with the system's text when no thread can be started.
[[nodiscard]] Result<void> start_detached_thread(std::string_view name, std::function<void()> body);

} // namespace lumvexa
