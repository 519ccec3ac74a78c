/*
 * Converts between JSON and the result record of an automation request, and writes that record as
 * the ACK file. One table of names and member pointers drives both directions: the member's type
 * picks the read_value overload when reading and the write_value overload when rendering. The two
 * acknowledge functions at the end build a record, one from a request and one from a refusal, and
 * send it through rendering to an atomic write. A failed write is reported on standard error and
 * goes no further.
 */
#include "commands/automation/automation_result.h"

#include "command_interface/command.h"
#include "core/files.h"
#include "core/json_record.h"
#include "core/json_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace lumvexa {

namespace {

// The order of the entries is part of the format: it decides which array position feeds which
// member when reading, and the order of the members in the ACK text.
constexpr auto RESULT_FIELDS = json_fields(JsonField { "ok", &AutomationResult::ok }, JsonField { "command", &AutomationResult::command },
    JsonField { "workspace", &AutomationResult::workspace }, JsonField { "message", &AutomationResult::message },
    JsonField { "artifacts", &AutomationResult::artifacts }, JsonField { "metrics", &AutomationResult::metrics },
    JsonField { "warnings", &AutomationResult::warnings }, JsonField { "error_code", &AutomationResult::error_code },
    JsonField { "path", &AutomationResult::path });
constexpr size_t FIELD_COUNT = std::tuple_size_v<decltype(RESULT_FIELDS)>;

// The unnamed pointer is never read. It only selects the overload by member type, because
// overloads cannot differ by return type alone, so a null pointer of the right type is enough.
Result<bool> read_value(Json const& value, bool const*)
{
    if (!value.is_boolean())
        return error(invalid_type_message(value, "a boolean"));
    return value.get<bool>();
}

Result<std::string> read_value(Json const& value, std::string const*)
{
    if (!value.is_string())
        return error(invalid_type_message(value, "a string"));
    return value.get<std::string>();
}

// Null reads as no value. Anything else goes to the string overload, so a 3 here fails with
// "expected a string".
Result<std::optional<std::string>> read_value(Json const& value, std::optional<std::string> const*)
{
    if (value.is_null())
        return std::optional<std::string> {};
    return std::optional<std::string> { TRY(read_value(value, static_cast<std::string const*>(nullptr))) };
}

Result<std::vector<std::string>> read_value(Json const& value, std::vector<std::string> const*)
{
    if (!value.is_array())
        return error(invalid_type_message(value, "a sequence"));
    std::vector<std::string> texts;
    texts.reserve(value.size());
    // The first element that is not a string ends the reading with that element's own error: [1]
    // gives "invalid type: integer `1`, expected a string".
    for (auto const& item : value)
        texts.push_back(TRY(read_value(item, static_cast<std::string const*>(nullptr))));
    return texts;
}

// The metrics map.
Result<Json> read_value(Json const& value, Json const*)
{
    if (!value.is_object())
        return error(invalid_type_message(value, "a map"));
    return value;
}

// Tells the object reader which members may be absent: the optional texts workspace, error_code
// and path.
template<typename T>
constexpr bool is_optional_text = std::is_same_v<T, std::optional<std::string>>;

// An empty optional is written as null rather than left out, so the ACK still names the member.
Json write_value(std::optional<std::string> const& text) { return text ? Json(*text) : Json(nullptr); }
// The metrics are a map: written with their keys in byte order.
Json write_value(Json const& metrics) { return with_sorted_keys(metrics); }
// Takes the members without an overload of their own: the flag, the plain strings and the string
// lists. Optional texts and metrics match the overloads above exactly, and those win over a
// template.
template<typename T>
Json write_value(T const& value)
{
    return Json(value);
}

} // namespace

Result<AutomationResult> read_automation_result(Json const& value)
{
    AutomationResult result;
    if (value.is_array()) {
        // Both length checks come before any element is read, so the running index below stays
        // inside the array. The 9 in the text is spelled out and has to change together with the
        // table.
        if (value.size() < FIELD_COUNT)
            return error("invalid length " + std::to_string(value.size()) + ", expected struct AutomationResult with 9 elements");
        if (value.size() > FIELD_COUNT)
            return error("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
        size_t index = 0;
        // The index matches values to members only because the fields are visited in table order,
        // one call for each.
        TRY(read_json_fields(RESULT_FIELDS, result, [&](std::string_view, auto const* type) { return read_value(value[index++], type); }));
        return result;
    }
    if (!value.is_object())
        return error(invalid_type_message(value, "struct AutomationResult"));
    // Every value present is checked first; then the first required field that is missing fails.
    std::optional<std::string_view> missing;
    TRY(read_json_fields(RESULT_FIELDS, result, [&](std::string_view key, auto const* type) {
        using T = std::remove_cvref_t<decltype(*type)>;
        auto const it = value.find(key);
        // A value that is present is read even when it is null: that is fine for an optional text
        // and a type error for the others.
        if (it != value.end())
            return read_value(*it, type);
        // Only the first missing key is kept, and a default value lets the walk go on. For
        // {"artifacts":[1]} the key "ok" is noted as missing, but the reading then fails on the
        // integer in artifacts, and that is the error returned.
        if (!is_optional_text<T> && !missing)
            missing = key;
        return Result<T> { T {} };
    }));
    if (missing)
        return error("missing field `" + std::string(*missing) + "`");
    return result;
}

std::string render_automation_ack(AutomationResult const& result)
{
    Json ack = Json::object();
    write_json_fields(RESULT_FIELDS, result, [&](std::string_view key, auto const& value) { ack[std::string(key)] = write_value(value); });
    return json_text(ack, JsonLayout::Pretty);
}

Result<void> write_automation_ack(std::filesystem::path const& ack_path, AutomationResult const& result)
{
    // The tool only reads the file after the rename, so it needs no flush to be whole.
    return write_file_atomic(ack_path, render_automation_ack(result), Flush::No, ".ack.tmp");
}

std::optional<std::string> automation_result_workspace(AutomationRequest const& request)
{
    // One overload for each kind of request, so a new kind does not compile with std::visit until
    // its workspace is decided here.
    struct Workspace {
        std::optional<std::string> operator()(ShowRequest const& show) const { return show.image ? "free-compare" : "browse"; }
        std::optional<std::string> operator()(CompareRequest const&) const { return "compare"; }
        std::optional<std::string> operator()(PinRequest const&) const { return "pin"; }
        std::optional<std::string> operator()(BoardRequest const&) const { return "free-compare"; }
        std::optional<std::string> operator()(DirCompareRequest const&) const { return "compare"; }
        std::optional<std::string> operator()(SnapshotRequest const& snapshot) const
        {
            // A snapshot request may leave the workspace out; the result then names none.
            if (!snapshot.workspace)
                return std::nullopt;
            return std::string(enum_text(*snapshot.workspace));
        }
        std::optional<std::string> operator()(ClipboardWatchRequest const&) const { return std::nullopt; }
    };
    return std::visit(Workspace {}, request.kind);
}

namespace {

// Both acknowledge functions return nothing, so the line on standard error is the only trace of a
// failed write.
void write_ack_or_report(std::filesystem::path const& ack_path, AutomationResult const& result)
{
    if (auto written = write_automation_ack(ack_path, result); !written)
        std::fprintf(stderr, "Failed to write automation ACK: %s: %s\n", ack_path.c_str(), written.error().c_str());
}

} // namespace

// The command and workspace are derived from the request, so a caller cannot state ones that
// disagree with it. Artifacts and path stay empty in this record; a caller's extra data goes into
// metrics.
void acknowledge_automation_request(AutomationRequest const& request, bool ok, std::string message,
    std::optional<std::string> error_code, Json metrics, std::vector<std::string> warnings)
{
    if (!request.options.ack_path)
        return;
    AutomationResult const result {
        .ok = ok,
        .command = std::string(automation_command_tag(request)),
        .workspace = automation_result_workspace(request),
        .message = std::move(message),
        .artifacts = {},
        .metrics = std::move(metrics),
        .warnings = std::move(warnings),
        .error_code = std::move(error_code),
        .path = std::nullopt,
    };
    write_ack_or_report(*request.options.ack_path, result);
}

// There is no AutomationRequest to ask at this point, so the command text comes from the refusal
// itself.
void acknowledge_refused_automation_request(AutomationRequestRefusal const& refusal)
{
    write_ack_or_report(refusal.ack_path,
        AutomationResult {
            .ok = false,
            .command = refusal.command,
            .workspace = std::nullopt,
            .message = refusal.message,
            .artifacts = {},
            .metrics = Json::object(),
            .warnings = {},
            .error_code = refusal.error_code,
            .path = std::nullopt,
        });
}

} // namespace lumvexa
