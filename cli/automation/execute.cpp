/*
 * Turns a request into files on disk, starts the application on them and returns either its
 * decoded answer or a stand-alone "submitted" result. write_automation_request decides which: it
 * sets ack_path when the request waits, and that path is what the polling watches. Failures come
 * back as CliError values naming the command, a code and the path concerned.
 */
#include "automation/execute.h"

#include "automation/handoff.h"
#include "automation/held_status.h"
#include "automation/launch.h"
#include "automation/system.h"

#include <cerrno>
#include <thread>

namespace lumvexa::cli {

Expected<AutomationResult, CliError> execute_automation_request(AutomationRequest const& request)
{
    auto const files = TRY(write_automation_request(request));
    if (auto launched = launch_application(request, files.request_path); !launched) {
        auto error = cli_error(std::string(command_word(request)), "app_launch_failed", launched.error());
        error.path = lossy_utf8(files.request_path);
        return error;
    }
    // ack_path is filled in just when wait is set, so the second test guards the dereference.
    if (request.options.wait && files.ack_path)
        return wait_for_ack(*files.ack_path, files.request_path, command_word(request));
    return submitted_result(request, files.request_path);
}

Expected<AutomationResult, CliError> wait_for_ack(std::string const& ack_path, std::string const& request_path,
    std::string_view command, AckWait wait)
{
    auto const fail = [&](std::string_view code, std::string message) {
        auto error = cli_error(std::string(command), std::string(code), std::move(message));
        error.path = lossy_utf8(ack_path);
        return error;
    };
    auto const start = std::chrono::steady_clock::now();
    while (!file_status(ack_path)) {
        // The limit is tested after a look for the file, so an ACK already there is read even with
        // a limit of zero. By default that makes about 300 looks, 15,000 ms at 50 ms apart.
        if (std::chrono::steady_clock::now() - start >= wait.limit) {
            // The request still runs later: say so rather than that it failed, so it is not sent again.
            if (auto const held = held_answer(ack_path))
                return fail(held->error_code, std::string(held->message) + " Request: " + lossy_utf8(request_path));
            return fail("ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + lossy_utf8(request_path));
        }
        std::this_thread::sleep_for(wait.poll_interval); // resumes after signals
    }
    // There is one read and no retry: the ACK must appear whole under its name.
    auto bytes = read_regular_file(ack_path, MAX_ACK_BYTES);
    if (!bytes)
        return fail("ack_read_failed", "Unable to read automation ACK: " + bytes.error());
    auto result = decode_automation_result(bytes.value());
    if (!result)
        return fail("ack_decode_failed", "Unable to decode automation ACK: " + result.error());
    // An ACK with ok false is still returned as a value.
    return std::move(result).value();
}

AutomationResult submitted_result(AutomationRequest const& request, std::string const& request_path)
{
    auto const submitted = std::visit(
        [&]<typename Request>(Request const& body) { return Command<Request>::submitted(body, request_path); }, request.body);
    AutomationResult result;
    result.ok = true;
    result.command = std::string(command_word(request));
    result.workspace = submitted.workspace;
    result.message = submitted.message;
    return result;
}

} // namespace lumvexa::cli
