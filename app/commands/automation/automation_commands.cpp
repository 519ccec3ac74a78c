#include "commands/automation/automation_commands.h"

#include "command_interface/app.h"
#include "commands/automation/automation_intake.h"
#include "commands/automation/automation_result.h"

#include <array>

namespace lumvexa {

namespace {

constexpr std::string_view QUEUE_MISSING_TEXT = "Automation request queue is not available.";
constexpr std::string_view INVALID_RESULT_CODE = "invalid_result";
constexpr std::string_view ACK_WRITE_FAILED_CODE = "ack_write_failed";

// Answers the queued requests, oldest first, and empties the queue.
Result<Json> take_pending_automation_requests(CommandCall const& call)
{
    auto const& pending = call.app.pending_automation_requests;
    if (!pending)
        return error(std::string(QUEUE_MISSING_TEXT));
    Json answer = Json::array();
    for (auto const& request : pending->take_all())
        answer.push_back(automation_request_json(request));
    return answer;
}

// The interface's result, or why it cannot be read.
Result<AutomationResult> interface_result(Args const& args)
{
    try {
        auto result = read_automation_result(args.required<Json>("result"));
        if (!result)
            args.fail("result", result.error());
        return result;
    } catch (ArgumentError const& refused) {
        return error(refused.message);
    }
}

// Answers the request with the interface's result. A result that cannot be read, or whose ACK cannot
// be written, still answers it, with that failure, where an ACK can be written at all; the call then
// fails with it too.
Result<void> answer_with_interface_result(AutomationRequest const& request, std::string const& ack_path, Result<AutomationResult> const& result)
{
    if (!result) {
        acknowledge_automation_request(request, false, "Lumvexa's window answered with a result that cannot be read: " + result.error(),
            std::string(INVALID_RESULT_CODE));
        return error(result.error());
    }
    auto written = write_automation_ack(ack_path, *result);
    if (!written) {
        acknowledge_automation_request(request, false, "Lumvexa could not write the result of the request: " + written.error(),
            std::string(ACK_WRITE_FAILED_CODE));
    }
    return written;
}

// Writes the interface's result as the ACK file of a request it took. Only ACK paths that
// take_pending_automation_requests handed out are written, each once: the page names no other file.
Result<Json> complete_automation_request(CommandCall const& call)
{
    auto const ack_path = call.args.required<std::string>("ackPath");
    auto const result = interface_result(call.args);
    auto const& pending = call.app.pending_automation_requests;
    if (!pending)
        return error(std::string(QUEUE_MISSING_TEXT));
    Result<void> answered = error("No automation request is waiting for the ACK path " + ack_path + ".");
    pending->answer_running(PendingAutomationRequests::Runner::Interface, ack_path,
        [&](AutomationRequest const& request) { answered = answer_with_interface_result(request, ack_path, result); });
    if (!answered)
        return answered.release_error();
    return Json(nullptr);
}

constexpr std::array COMMANDS {
    CommandSpec { "take_pending_automation_requests", Runs::InCall, take_pending_automation_requests },
    CommandSpec { "complete_automation_request", Runs::InCall, complete_automation_request },
};

} // namespace

std::span<CommandSpec const> automation_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
