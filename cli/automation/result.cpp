/*
 * Prints automation results as text or JSON and decodes them from the bytes of an ACK. The FIELDS
 * table drives both directions: record_value writes through it, and decode_automation_result reads
 * through it, with read_field checking each JSON type before converting. The table's order is
 * therefore part of the format, fixing both the member order of the pretty JSON and the positions
 * in the array form. Decoding faults are plain strings handed upwards with TRY.
 */
#include "automation/result.h"

#include "automation/json_record.h"

#include <tuple>

namespace lumvexa::cli {

namespace {

// A ready-made literal, so printing it needs no encoder that could fail in turn.
constexpr std::string_view FALLBACK_TEXT = R"({"ok":false,"command":"unknown","message":"Unable to encode result"})";

// What a JSON value is, in the words of a decoding fault.
std::string describe(Json const& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    // Kept apart from the signed case so that values above the int64_t range are shown unchanged.
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + format_double(value.get<double>()) + "`";
    // The compact writer adds quotes and escapes, so the value yes is shown as string "yes".
    case Json::value_t::string:
        return "string " + write_json(value, Layout::Compact).value();
    case Json::value_t::array:
        return "sequence";
    default:
        return "map";
    }
}

// A null where a list belongs gives "invalid type: null, expected a sequence".
std::string invalid_type(Json const& value, std::string_view expected)
{
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// The fields in record order; the optional ones may be missing from an ACK.
constexpr auto FIELDS = json_fields(JsonField { "ok", &AutomationResult::ok }, JsonField { "command", &AutomationResult::command },
    JsonField { "workspace", &AutomationResult::workspace }, JsonField { "message", &AutomationResult::message },
    JsonField { "artifacts", &AutomationResult::artifacts }, JsonField { "metrics", &AutomationResult::metrics },
    JsonField { "warnings", &AutomationResult::warnings }, JsonField { "error_code", &AutomationResult::error_code },
    JsonField { "path", &AutomationResult::path });
// Taken from the table, so the length checks of the array form follow when a field is added.
constexpr size_t FIELD_COUNT = std::tuple_size_v<decltype(FIELDS)>;

// One field's value of type T, or the fault.
template<typename T>
Expected<T, std::string> read_field(Json const& value)
{
    // Null means absent for an optional member only; for the other types it is a type fault. A
    // present value is read as the contained type, so a number in "workspace" is reported as
    // "expected a string".
    if constexpr (is_optional<T>) {
        if (value.is_null())
            return T {};
        return T { TRY(read_field<typename T::value_type>(value)) };
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            return unexpected(invalid_type(value, "a boolean"));
        return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            return unexpected(invalid_type(value, "a string"));
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        if (!value.is_array())
            return unexpected(invalid_type(value, "a sequence"));
        // One bad element rejects the whole list: [1] fails with "invalid type: integer `1`,
        // expected a string".
        std::vector<std::string> texts;
        for (auto const& element : value)
            texts.push_back(TRY(read_field<std::string>(element)));
        return texts;
    } else {
        // A member type without a branch above stops the build here instead of being read as a
        // JSON object.
        static_assert(std::is_same_v<T, Json>);
        if (!value.is_object())
            return unexpected(invalid_type(value, "a map"));
        return value;
    }
}

// The record as a JSON value of type Value: Json (members in key order) or OrderedJson (in record
// order).
template<typename Value>
Value record_value(AutomationResult const& result)
{
    Value out = Value::object();
    // Empty optionals are written as null rather than left out, so the output has the same keys
    // for every result.
    write_json_fields(FIELDS, result, [&]<typename T>(std::string_view key, T const& value) {
        if constexpr (is_optional<T>)
            out[std::string(key)] = value ? Value(*value) : Value(nullptr);
        else
            out[std::string(key)] = Value(value);
    });
    return out;
}

} // namespace

CliError cli_error(std::string command, std::string error_code, std::string message)
{
    return CliError { std::move(command), std::move(error_code), std::move(message), std::nullopt };
}

AutomationResult parse_error_result(CliError const& error)
{
    // Members not set below keep their defaults: no workspace, empty lists and an empty metrics
    // object.
    AutomationResult result;
    result.ok = false;
    result.command = error.command;
    result.message = error.message;
    result.error_code = error.error_code;
    result.path = error.path;
    return result;
}

std::string print_automation_result(AutomationResult const& result, bool json)
{
    if (json) {
        // Encoding can fail, for example on a message that is not valid UTF-8. The fallback then
        // replaces the whole output and says "ok" is false, even for a successful result.
        auto text = automation_result_json(result);
        return text ? std::move(text).value() : std::string(FALLBACK_TEXT);
    }
    // Warnings are not part of the failure line, and the word "error" fills in for an absent code.
    if (!result.ok)
        return "Lumvexa " + result.error_code.value_or("error") + " failed: " + result.message;
    std::string out = result.message;
    for (auto const& warning : result.warnings)
        out += "\nWarning: " + warning;
    return out;
}

Expected<std::string, std::string> automation_result_json(AutomationResult const& result)
{
    return write_json(record_value<OrderedJson>(result), Layout::Pretty);
}

Json automation_result_value(AutomationResult const& result)
{
    return record_value<Json>(result);
}

Expected<AutomationResult, std::string> decode_automation_result(std::string_view bytes)
{
    // Repeated keys must be caught while parsing: the finished object holds each key once, so the
    // lookups below could not notice them.
    auto parsed = parse_json(bytes, DuplicateKeys::RejectAtTop);
    if (!parsed)
        return std::move(parsed).error();
    Json const& value = parsed.value();
    AutomationResult result;
    if (value.is_array()) {
        // The length must match exactly before any element is read, because value[index++] below
        // does no bounds check.
        if (value.size() < FIELD_COUNT)
            return "invalid length " + std::to_string(value.size()) + ", expected struct AutomationResult with " + std::to_string(FIELD_COUNT) + " elements";
        if (value.size() > FIELD_COUNT)
            return "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array";
        // Advances once per field, which pairs elements with members only while the fields are
        // visited in table order. The unnamed pointer parameter just carries the member's type.
        size_t index = 0;
        TRY(read_json_fields(FIELDS, result, [&]<typename T>(std::string_view, T const*) { return read_field<T>(value[index++]); }));
        return result;
    }
    if (!value.is_object())
        return invalid_type(value, "struct AutomationResult");
    // Members in any order, unknown ones skipped; a wrong type is reported before a missing field.
    std::optional<std::string_view> missing;
    TRY(read_json_fields(FIELDS, result, [&]<typename T>(std::string_view key, T const*) -> Expected<T, std::string> {
        auto const found = value.find(std::string(key));
        if (found != value.end())
            return read_field<T>(*found);
        // Only the first absent required field is remembered, and a default value lets the walk go
        // on to find wrong types. {"ok":true} lacks five required fields and reports `command`;
        // the optional `workspace` never counts.
        if (!is_optional<T> && !missing)
            missing = key;
        return T {};
    }));
    if (missing)
        return "missing field `" + std::string(*missing) + "`";
    return result;
}

} // namespace lumvexa::cli
