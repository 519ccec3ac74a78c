#include "automation/result.h"

#include <array>

namespace lumvexa::cli {

namespace {

constexpr std::string_view FALLBACK_TEXT = R"({"ok":false,"command":"unknown","message":"Unable to encode result"})";

template<typename Value>
Value optional_text(std::optional<std::string> const& text)
{
    return text ? Value(*text) : Value(nullptr);
}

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
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + format_double(value.get<double>()) + "`";
    case Json::value_t::string:
        return "string " + write_json(value, Layout::Compact).value();
    case Json::value_t::array:
        return "sequence";
    default:
        return "map";
    }
}

std::string invalid_type(Json const& value, std::string_view expected)
{
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// The same value with its objects' members in key order, as ordered objects.
OrderedJson to_ordered(Json const& value)
{
    if (value.is_object()) {
        OrderedJson out = OrderedJson::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = to_ordered(it.value());
        return out;
    }
    if (value.is_array()) {
        OrderedJson out = OrderedJson::array();
        for (auto const& element : value)
            out.push_back(to_ordered(element));
        return out;
    }
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<int64_t>();
    case Json::value_t::number_unsigned:
        return value.get<uint64_t>();
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return value.get<std::string>();
    default:
        return nullptr;
    }
}

using FieldResult = std::optional<std::string>; // an error, or nothing

FieldResult read_bool(Json const& value, bool& out)
{
    if (!value.is_boolean())
        return invalid_type(value, "a boolean");
    out = value.get<bool>();
    return {};
}

FieldResult read_text(Json const& value, std::string& out)
{
    if (!value.is_string())
        return invalid_type(value, "a string");
    out = value.get<std::string>();
    return {};
}

FieldResult read_optional_text(Json const& value, std::optional<std::string>& out)
{
    if (value.is_null()) {
        out.reset();
        return {};
    }
    if (!value.is_string())
        return invalid_type(value, "a string");
    out = value.get<std::string>();
    return {};
}

FieldResult read_texts(Json const& value, std::vector<std::string>& out)
{
    if (!value.is_array())
        return invalid_type(value, "a sequence");
    out.clear();
    for (auto const& element : value) {
        if (!element.is_string())
            return invalid_type(element, "a string");
        out.push_back(element.get<std::string>());
    }
    return {};
}

FieldResult read_map(Json const& value, Json& out)
{
    if (!value.is_object())
        return invalid_type(value, "a map");
    out = value;
    return {};
}

// The fields in record order; `required` marks those that must be present.
struct Field {
    std::string_view key;
    bool required;
    FieldResult (*read)(Json const&, AutomationResult&);
};

constexpr std::array<Field, 9> FIELDS { {
    { "ok", true, [](Json const& v, AutomationResult& r) { return read_bool(v, r.ok); } },
    { "command", true, [](Json const& v, AutomationResult& r) { return read_text(v, r.command); } },
    { "workspace", false, [](Json const& v, AutomationResult& r) { return read_optional_text(v, r.workspace); } },
    { "message", true, [](Json const& v, AutomationResult& r) { return read_text(v, r.message); } },
    { "artifacts", true, [](Json const& v, AutomationResult& r) { return read_texts(v, r.artifacts); } },
    { "metrics", true, [](Json const& v, AutomationResult& r) { return read_map(v, r.metrics); } },
    { "warnings", true, [](Json const& v, AutomationResult& r) { return read_texts(v, r.warnings); } },
    { "error_code", false, [](Json const& v, AutomationResult& r) { return read_optional_text(v, r.error_code); } },
    { "path", false, [](Json const& v, AutomationResult& r) { return read_optional_text(v, r.path); } },
} };

} // namespace

CliError cli_error(std::string command, std::string error_code, std::string message)
{
    return CliError { std::move(command), std::move(error_code), std::move(message), std::nullopt };
}

AutomationResult parse_error_result(CliError const& error)
{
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
        auto text = automation_result_json(result);
        return text ? std::move(text).value() : std::string(FALLBACK_TEXT);
    }
    if (!result.ok)
        return "Lumvexa " + result.error_code.value_or("error") + " failed: " + result.message;
    std::string out = result.message;
    for (auto const& warning : result.warnings)
        out += "\nWarning: " + warning;
    return out;
}

Expected<std::string, std::string> automation_result_json(AutomationResult const& result)
{
    OrderedJson out = OrderedJson::object();
    out["ok"] = result.ok;
    out["command"] = result.command;
    out["workspace"] = optional_text<OrderedJson>(result.workspace);
    out["message"] = result.message;
    out["artifacts"] = result.artifacts;
    out["metrics"] = to_ordered(result.metrics);
    out["warnings"] = result.warnings;
    out["error_code"] = optional_text<OrderedJson>(result.error_code);
    out["path"] = optional_text<OrderedJson>(result.path);
    return write_json(out, Layout::Pretty);
}

Json automation_result_value(AutomationResult const& result)
{
    Json out = Json::object();
    out["ok"] = result.ok;
    out["command"] = result.command;
    out["workspace"] = optional_text<Json>(result.workspace);
    out["message"] = result.message;
    out["artifacts"] = result.artifacts;
    out["metrics"] = result.metrics;
    out["warnings"] = result.warnings;
    out["error_code"] = optional_text<Json>(result.error_code);
    out["path"] = optional_text<Json>(result.path);
    return out;
}

Expected<AutomationResult, std::string> decode_automation_result(std::string_view bytes)
{
    auto parsed = parse_json(bytes, DuplicateKeys::RejectAtTop);
    if (!parsed)
        return std::move(parsed).error();
    Json const& value = parsed.value();
    AutomationResult result;
    if (value.is_array()) {
        if (value.size() < FIELDS.size())
            return "invalid length " + std::to_string(value.size()) + ", expected struct AutomationResult with 9 elements";
        if (value.size() > FIELDS.size())
            return "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array";
        for (size_t i = 0; i < FIELDS.size(); ++i) {
            if (auto fault = FIELDS[i].read(value[i], result))
                return *fault;
        }
        return result;
    }
    if (!value.is_object())
        return invalid_type(value, "struct AutomationResult");
    for (auto const& field : FIELDS) {
        auto const found = value.find(std::string(field.key));
        if (found == value.end())
            continue;
        if (auto fault = field.read(*found, result))
            return *fault;
    }
    for (auto const& field : FIELDS) {
        if (field.required && !value.contains(std::string(field.key)))
            return "missing field `" + std::string(field.key) + "`";
    }
    return result;
}

} // namespace lumvexa::cli
