/*
 * Turns the text a page sent into a call or an event, and values back into text. The nesting is
 * measured on the raw text first, so that the parser never sees input that is too deep; after that
 * the shape of the object decides which message it is.
 */
#include "host/bridge_message.h"

namespace lumvexa::host {

namespace {

// The deepest nesting of arrays and objects in JSON text (strings skipped).
int nesting_depth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (in_string) {
            // Skips the escaped character, so that the quote in `\"` does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // May drop below zero on unbalanced text, which the parser refuses afterwards.
            --depth;
        }
    }
    return deepest;
}

} // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text)
{
    if (nesting_depth(text) > MAX_MESSAGE_DEPTH)
        return error("Command arguments are nested too deeply");
    // With exceptions off, broken JSON gives a discarded value, which the object test below
    // catches too.
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object())
        return error("Malformed bridge message");
    // An object with both keys counts as a call.
    if (auto const name = message.find("invoke"); name != message.end() && name->is_string()) {
        auto const args = message.find("args");
        return BridgeMessage { InvokeMessage { name->get<std::string>(), args == message.end() ? Json::object() : std::move(*args) } };
    }
    auto const event = message.find("emit");
    auto const target = message.find("to");
    if (event != message.end() && event->is_string() && target != message.end() && target->is_string()) {
        auto const payload = message.find("payload");
        return BridgeMessage { EmitMessage { event->get<std::string>(), target->get<std::string>(), payload == message.end() ? Json() : std::move(*payload) } };
    }
    return error("Malformed bridge message");
}

std::string to_json_text(Json const& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace lumvexa::host
