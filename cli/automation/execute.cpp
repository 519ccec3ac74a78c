#include "automation/execute.h"

#include "automation/handoff.h"
#include "automation/launch.h"
#include "automation/system.h"

#include <cerrno>
#include <thread>

namespace lumvexa::cli {

namespace {

struct Submitted {
    std::optional<std::string> workspace;
    std::string message;
};

Submitted describe(ShowRequest const& show, std::string const&)
{
    if (show.image)
        return { "free-compare", "Opened Lumvexa Free Compare for " + display_name(*show.image) + "." };
    if (show.folder)
        return { "browse", "Opened Lumvexa Browse for " + display_name(*show.folder) + "." };
    return { "browse", "Opened Lumvexa Browse." };
}

Submitted describe(CompareRequest const& compare, std::string const&)
{
    return { "compare", "Opened Lumvexa Folder Compare for " + display_name(compare.a_path) + " and " + display_name(compare.b_path) + " in " + std::string(word(compare.mode)) + " mode." };
}

Submitted describe(PinRequest const& pin, std::string const&)
{
    if (pin.image)
        return { "pin", "Pinned " + display_name(*pin.image) + " in Lumvexa." };
    if (pin.clipboard)
        return { "pin", "Pinned the clipboard image in Lumvexa." };
    return { "pin", "Pinned the current Lumvexa view." };
}

Submitted describe(BoardRequest const& board, std::string const&)
{
    if (board.folder)
        return { "free-compare", "Opened Lumvexa Free Compare from " + display_name(*board.folder) + "." };
    return { "free-compare", "Opened Lumvexa Free Compare with " + std::to_string(board.images.size()) + " image(s)." };
}

Submitted describe(DirCompareRequest const& compare, std::string const&)
{
    return { "compare", "Opened Lumvexa Folder Compare for directories " + display_name(compare.a_dir) + " and " + display_name(compare.b_dir) + "." };
}

Submitted describe(SnapshotRequest const& snapshot, std::string const& request_path)
{
    std::optional<std::string> workspace;
    if (snapshot.workspace)
        workspace = std::string(word(*snapshot.workspace));
    return { workspace, "Submitted Lumvexa snapshot request via " + lossy_utf8(request_path) + "." };
}

Submitted describe(ClipboardWatchRequest const& watch, std::string const&)
{
    return { std::nullopt, "Updated Lumvexa clipboard auto pin: " + std::string(word(watch.action)) + "." };
}

} // namespace

Expected<AutomationResult, CliError> execute_automation_request(AutomationRequest const& request)
{
    auto const files = TRY(write_automation_request(request));
    if (auto launched = launch_application(request, files.request_path); !launched) {
        auto error = cli_error(std::string(command_word(request)), "app_launch_failed", launched.error());
        error.path = lossy_utf8(files.request_path);
        return error;
    }
    if (request.options.wait && files.ack_path)
        return wait_for_ack(*files.ack_path, files.request_path, command_word(request));
    return submitted_result(request, files.request_path);
}

Expected<AutomationResult, CliError> wait_for_ack(std::string const& ack_path, std::string const& request_path,
    std::string_view command, AckWait wait)
{
    auto const fail = [&](char const* code, std::string message) {
        auto error = cli_error(std::string(command), code, std::move(message));
        error.path = lossy_utf8(ack_path);
        return error;
    };
    auto const start = std::chrono::steady_clock::now();
    while (!file_status(ack_path)) {
        if (std::chrono::steady_clock::now() - start >= wait.limit)
            return fail("ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + lossy_utf8(request_path));
        std::this_thread::sleep_for(wait.poll_interval); // resumes after signals
    }
    auto bytes = read_whole_file(ack_path);
    if (!bytes)
        return fail("ack_read_failed", "Unable to read automation ACK: " + bytes.error());
    auto result = decode_automation_result(bytes.value());
    if (!result)
        return fail("ack_decode_failed", "Unable to decode automation ACK: " + result.error());
    return std::move(result).value();
}

AutomationResult submitted_result(AutomationRequest const& request, std::string const& request_path)
{
    auto const submitted = std::visit([&](auto const& body) { return describe(body, request_path); }, request.body);
    AutomationResult result;
    result.ok = true;
    result.command = std::string(command_word(request));
    result.workspace = submitted.workspace;
    result.message = submitted.message;
    return result;
}

std::string display_name(std::string_view path)
{
    auto const components = path_components(path);
    std::string_view const last = components.empty() ? std::string_view() : components.back();
    if (last.empty() || last == "..")
        return std::string(path);
    return std::string(last);
}

} // namespace lumvexa::cli
