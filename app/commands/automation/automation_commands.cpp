#include "commands/automation/automation_commands.h"

#include "command_interface/app.h"
#include "commands/automation/automation_intake.h"
#include "commands/automation/automation_result.h"

#include <array>

namespace lumvexa {

namespace {

constexpr std::string_view QUEUE_MISSING_TEXT = "Automation request queue is not available.";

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

// Writes the interface's result as the ACK file of a request it took. Only ACK paths that
// take_pending_automation_requests handed out are written, each once: the page names no other file.
Result<Json> complete_automation_request(CommandCall const& call)
{
    auto const ack_path = call.args.required<std::string>("ackPath");
    auto result = read_automation_result(call.args.required<Json>("result"));
    if (!result)
        call.args.fail("result", result.error());
    auto const& pending = call.app.pending_automation_requests;
    if (!pending)
        return error(std::string(QUEUE_MISSING_TEXT));
    Result<void> written = error("No automation request is waiting for the ACK path " + ack_path + ".");
    pending->answer_running(PendingAutomationRequests::Runner::Interface, ack_path, [&](AutomationRequest const&) {
        written = write_automation_ack(ack_path, *result);
        return bool(written);
    });
    if (!written)
        return written.release_error();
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
