/*
 * Builds the text of a request file from an automation request. request_text fills one ordered
 * JSON object in three steps: the command word, the shared options, then the members of the
 * command that the body variant holds. add_fields walks a field table and hands each member to
 * member_value, which calls add_fields again for a window size, giving a nested object. Keys keep
 * their insertion order, so the order of the steps is the order in the file.
 */
#include "automation/request.h"

#include "automation/json_text.h"

#include <cmath>

namespace lumvexa::cli {

namespace {

// The options in the order of the request file; "ack_path" follows them only when present.
constexpr auto OPTIONS_FIELDS = json_fields(JsonField { "json", &AutomationOptions::json }, JsonField { "wait", &AutomationOptions::wait },
    JsonField { "focus", &AutomationOptions::focus }, JsonField { "output_dir", &AutomationOptions::output_dir },
    JsonField { "label", &AutomationOptions::label });

constexpr auto WINDOW_SIZE_FIELDS = json_fields(JsonField { "width", &WindowSize::width }, JsonField { "height", &WindowSize::height });

// Declared ahead because member_value and add_fields call each other.
template<typename Record, typename Table>
void add_fields(OrderedJson& out, Table const& table, Record const& record);

// A member as the request file writes it: absent values and numbers that are not finite as null,
// enumerations as their words.
template<typename T>
OrderedJson member_value(T const& value)
{
    // Unwraps by recursion, so an optional double that holds infinity also ends as null.
    if constexpr (is_optional<T>) {
        return value ? member_value(*value) : OrderedJson(nullptr);
    } else if constexpr (std::is_enum_v<T>) {
        return std::string(word(value));
    } else if constexpr (std::is_same_v<T, double>) {
        return std::isfinite(value) ? OrderedJson(value) : OrderedJson(nullptr);
    } else if constexpr (std::is_same_v<T, WindowSize>) {
        OrderedJson size = OrderedJson::object();
        add_fields(size, WINDOW_SIZE_FIELDS, value);
        return size;
    } else {
        return value;
    }
}

template<typename Record, typename Table>
void add_fields(OrderedJson& out, Table const& table, Record const& record)
{
    write_json_fields(table, record, [&](std::string_view key, auto const& value) { out[std::string(key)] = member_value(value); });
}

} // namespace

Expected<std::string, std::string> request_text(AutomationRequest const& request)
{
    OrderedJson out = OrderedJson::object();
    out["command"] = std::string(command_word(request));
    add_fields(out, OPTIONS_FIELDS, request.options);
    if (request.options.ack_path)
        out["ack_path"] = *request.options.ack_path;
    // The held alternative selects its own FIELDS table at compile time. Its keys must differ from
    // those already written, since assigning to an existing key replaces that value.
    std::visit([&]<typename Request>(Request const& body) { add_fields(out, Command<Request>::FIELDS, body); }, request.body);
    return write_json(out, Layout::Pretty);
}

} // namespace lumvexa::cli
