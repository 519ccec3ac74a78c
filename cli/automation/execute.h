#pragma once

// Carrying one request to the application: write its files, start the application, then wait for
// its acknowledgement or report the request as submitted.

#include "automation/request.h"
#include "automation/result.h"

#include <chrono>
#include <string>

namespace lumvexa::cli {

// The most bytes of an ACK read. An ACK repeats at most the paths of its request, whose file holds
// at most MAX_REQUEST_FILE_BYTES.
inline constexpr size_t MAX_ACK_BYTES = size_t(16) << 20;

struct AckWait {
    std::chrono::milliseconds poll_interval { 50 };
    std::chrono::milliseconds limit { 15'000 };
};

// Blocks for at most the wait limit plus the time to write, start and read.
Expected<AutomationResult, CliError> execute_automation_request(AutomationRequest const& request);

// Tests for the ACK at once, then after every poll interval until the limit; reads it, a regular
// file of at most MAX_ACK_BYTES (anything else fails to read), and decodes it.
Expected<AutomationResult, CliError> wait_for_ack(std::string const& ack_path, std::string const& request_path,
    std::string_view command, AckWait wait = {});

// The result of a request that nobody waits for.
[[nodiscard]] AutomationResult submitted_result(AutomationRequest const& request, std::string const& request_path);

} // namespace lumvexa::cli
