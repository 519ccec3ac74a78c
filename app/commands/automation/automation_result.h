#pragma once

// The outcome of one automation request and the ACK file that lumvexa-cli waits for.

#include "commands/automation/automation_request.h"
#include "core/json.h"
#include "core/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumvexa {

struct AutomationResult {
    bool ok { false };
    std::string command;
    std::optional<std::string> workspace;
    std::string message;
    std::vector<std::string> artifacts;
    // A JSON object; its keys stay in byte order whatever order they arrived in.
    Json metrics = Json::object();
    std::vector<std::string> warnings;
    std::optional<std::string> error_code;
    std::optional<std::string> path;
};

// Reads the JSON form the interface sends: an object (other keys ignored) or an array of the
// values in field order. Fails with "missing field `command`", "invalid type: ..., expected ...",
// "invalid length N, expected ..." texts, as the interface expects.
[[nodiscard]] Result<AutomationResult> read_automation_result(Json const& value);

// The ACK file's text: the members in order, two-space indent, no line break at the end.
[[nodiscard]] std::string render_automation_ack(AutomationResult const&);

// Writes the ACK file atomically: a temporary file beside it whose name ends in ".ack.tmp"
// (created exclusively, never through a link, removed on failure), renamed over `ack_path`.
// Creates the missing folders. Fails with the system error text. Any thread.
[[nodiscard]] Result<void> write_automation_ack(std::filesystem::path const& ack_path, AutomationResult const&);

// The workspace a result the application builds names for the request's kind.
[[nodiscard]] std::optional<std::string> automation_result_workspace(AutomationRequest const&);

// Acknowledges a request that the application performed itself. Without ack_path nothing happens;
// a failed write leaves one line on standard error ("Failed to write automation ACK: <path>: <why>").
void acknowledge_automation_request(AutomationRequest const&, bool ok, std::string message,
    std::optional<std::string> error_code, Json metrics = Json::object(), std::vector<std::string> warnings = {});

// Answers a request file that could not be taken with its refusal: ok false, no workspace. A
// failed write leaves the same line on standard error.
void acknowledge_refused_automation_request(AutomationRequestRefusal const&);

} // namespace lumvexa
