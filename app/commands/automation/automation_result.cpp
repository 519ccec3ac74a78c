#include "commands/automation/automation_result.h"

#include "command_interface/command.h"
#include "core/files.h"
#include "core/json_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace lumvexa {

namespace {

constexpr std::array<std::string_view, 9> FIELDS { "ok", "command", "workspace", "message", "artifacts", "metrics", "warnings", "error_code", "path" };

Result<std::string> read_text(Json const& value)
{
    if (!value.is_string())
        return error(invalid_type_message(value, "a string"));
    return value.get<std::string>();
}

Result<std::optional<std::string>> read_optional_text(Json const& value)
{
    if (value.is_null())
        return std::optional<std::string> {};
    return std::optional<std::string> { TRY(read_text(value)) };
}

Result<std::vector<std::string>> read_texts(Json const& value)
{
    if (!value.is_array())
        return error(invalid_type_message(value, "a sequence"));
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (auto const& item : value)
        texts.push_back(TRY(read_text(item)));
    return texts;
}

// Reads the value of field `index` (in FIELDS order) into `result`.
Result<void> read_field(size_t index, Json const& value, AutomationResult& result)
{
    switch (index) {
    case 0:
        if (!value.is_boolean())
            return error(invalid_type_message(value, "a boolean"));
        result.ok = value.get<bool>();
        return {};
    case 1:
        result.command = TRY(read_text(value));
        return {};
    case 2:
        result.workspace = TRY(read_optional_text(value));
        return {};
    case 3:
        result.message = TRY(read_text(value));
        return {};
    case 4:
        result.artifacts = TRY(read_texts(value));
        return {};
    case 5:
        if (!value.is_object())
            return error(invalid_type_message(value, "a map"));
        result.metrics = value;
        return {};
    case 6:
        result.warnings = TRY(read_texts(value));
        return {};
    case 7:
        result.error_code = TRY(read_optional_text(value));
        return {};
    default:
        result.path = TRY(read_optional_text(value));
        return {};
    }
}

bool is_optional_field(size_t index) { return index == 2 || index == 7 || index == 8; }

} // namespace

Result<AutomationResult> read_automation_result(Json const& value)
{
    AutomationResult result;
    if (value.is_array()) {
        if (value.size() < FIELDS.size())
            return error("invalid length " + std::to_string(value.size()) + ", expected struct AutomationResult with 9 elements");
        if (value.size() > FIELDS.size())
            return error("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
        for (size_t i = 0; i < FIELDS.size(); ++i)
            TRY(read_field(i, value[i], result));
        return result;
    }
    if (!value.is_object())
        return error(invalid_type_message(value, "struct AutomationResult"));
    for (size_t i = 0; i < FIELDS.size(); ++i) {
        if (auto const it = value.find(FIELDS[i]); it != value.end())
            TRY(read_field(i, *it, result));
    }
    for (size_t i = 0; i < FIELDS.size(); ++i) {
        if (!is_optional_field(i) && !value.contains(FIELDS[i]))
            return error("missing field `" + std::string(FIELDS[i]) + "`");
    }
    return result;
}

std::string render_automation_ack(AutomationResult const& result)
{
    auto const optional = [](std::optional<std::string> const& text) { return text ? Json(*text) : Json(nullptr); };
    Json ack = Json::object();
    ack["ok"] = result.ok;
    ack["command"] = result.command;
    ack["workspace"] = optional(result.workspace);
    ack["message"] = result.message;
    ack["artifacts"] = result.artifacts;
    // The metrics are a map: written with their keys in byte order.
    ack["metrics"] = with_sorted_keys(result.metrics);
    ack["warnings"] = result.warnings;
    ack["error_code"] = optional(result.error_code);
    ack["path"] = optional(result.path);
    return json_text(ack, JsonLayout::Pretty);
}

Result<void> write_automation_ack(std::filesystem::path const& ack_path, AutomationResult const& result)
{
    // The tool only reads the file after the rename, so it needs no flush to be whole.
    return write_file_atomic(ack_path, render_automation_ack(result), Flush::No, ".ack.tmp");
}

std::optional<std::string> automation_result_workspace(AutomationRequest const& request)
{
    struct Workspace {
        std::optional<std::string> operator()(ShowRequest const& show) const { return show.image ? "free-compare" : "browse"; }
        std::optional<std::string> operator()(CompareRequest const&) const { return "compare"; }
        std::optional<std::string> operator()(PinRequest const&) const { return "pin"; }
        std::optional<std::string> operator()(BoardRequest const&) const { return "free-compare"; }
        std::optional<std::string> operator()(DirCompareRequest const&) const { return "compare"; }
        std::optional<std::string> operator()(SnapshotRequest const& snapshot) const
        {
            if (!snapshot.workspace)
                return std::nullopt;
            return std::string(enum_text(*snapshot.workspace));
        }
        std::optional<std::string> operator()(ClipboardWatchRequest const&) const { return std::nullopt; }
    };
    return std::visit(Workspace {}, request.kind);
}

void acknowledge_automation_request(AutomationRequest const& request, bool ok, std::string message,
    std::optional<std::string> error_code, Json metrics)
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
        .warnings = {},
        .error_code = std::move(error_code),
        .path = std::nullopt,
    };
    if (auto written = write_automation_ack(*request.options.ack_path, result); !written)
        std::fprintf(stderr, "Failed to write automation ACK: %s\n", written.error().c_str());
}

} // namespace lumvexa
