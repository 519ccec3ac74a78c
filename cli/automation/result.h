#pragma once

// The outcome of one automation request (the application's ACK record), the errors of the tool,
// and how both are printed.

#include "automation/expected.h"
#include "automation/json_text.h"

#include <optional>
#include <string>
#include <vector>

namespace lumvexa::cli {

struct AutomationResult {
    bool ok = false;
    std::string command;
    std::optional<std::string> workspace;
    std::string message;
    std::vector<std::string> artifacts;
    Json metrics = Json::object(); // members ordered by key
    std::vector<std::string> warnings;
    std::optional<std::string> error_code;
    std::optional<std::string> path;
    bool operator==(AutomationResult const&) const = default;
};

// An argument or execution error: which command, a snake_case code, a sentence, maybe a path.
struct CliError {
    std::string command;
    std::string error_code;
    std::string message;
    std::optional<std::string> path;
    bool operator==(CliError const&) const = default;
};

[[nodiscard]] CliError cli_error(std::string command, std::string error_code, std::string message);

// The failed result that reports `error`.
[[nodiscard]] AutomationResult parse_error_result(CliError const& error);

// What the command line prints: the JSON form, or the text form (the message and its warnings, or
// one failure line). Never fails: an unencodable result prints a fixed fallback text.
[[nodiscard]] std::string print_automation_result(AutomationResult const& result, bool json);

// Pretty JSON with the members in record order.
Expected<std::string, std::string> automation_result_json(AutomationResult const& result);

// The members as a JSON object (written in key order).
[[nodiscard]] Json automation_result_value(AutomationResult const& result);

// Reads an ACK file's bytes: one object (members in any order, unknown ones skipped, none twice)
// or an array of the values in record order, surrounded only by JSON blanks.
Expected<AutomationResult, std::string> decode_automation_result(std::string_view bytes);

} // namespace lumvexa::cli
