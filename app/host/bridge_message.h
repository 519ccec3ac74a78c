#pragma once

// What a page sends through the command bridge, decoded without GTK: a command call
// {"invoke": name, "args": {...}} or an event for another window {"emit": event, "to": label,
// "payload": ...}. The page's shim writes the JSON text.

#include "core/json.h"
#include "core/result.h"

#include <string>
#include <string_view>
#include <variant>

namespace lumvexa::host {

struct InvokeMessage {
    std::string name;
    Json args;
};

struct EmitMessage {
    std::string event;
    std::string target;
    Json payload;
};

using BridgeMessage = std::variant<InvokeMessage, EmitMessage>;

// Deeper JSON is refused before it is parsed: deep values would exhaust the stack later on.
inline constexpr int MAX_MESSAGE_DEPTH = 512;

[[nodiscard]] Result<BridgeMessage> parse_bridge_message(std::string_view text);

// JSON text of `value`; invalid UTF-8 in its strings becomes U+FFFD instead of failing.
[[nodiscard]] std::string to_json_text(Json const& value);

} // namespace lumvexa::host
