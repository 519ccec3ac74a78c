/*
 * Turns the status file beside an ACK path into the code and message to give when no answer has
 * come. The path is derived from the ACK path, the file is read up to a size limit and parsed, the
 * process it names is checked, and its state is looked up in a fixed table. Whatever fails on the
 * way gives no answer.
 */
#include "automation/held_status.h"

#include "automation/json_text.h"
#include "automation/system.h"

#include <algorithm>
#include <array>
#include <limits>
#include <sys/types.h>

namespace lumvexa::cli {

namespace {

struct HeldState {
    std::string_view held;
    HeldAnswer answer;
};

// Shared by "queued" and "running", which differ only in their message.
constexpr std::string_view STILL_RUNNING_CODE = "request_still_running";

constexpr std::array HELD_STATES {
    HeldState { "terms",
        { "request_held_for_terms", "Lumvexa is waiting for its terms to be accepted; the request will run once they are." } },
    HeldState { "reload",
        { "request_held_for_reload", "Lumvexa is waiting for its windows to be reloaded; the request will run once they are." } },
    HeldState { "queued",
        { STILL_RUNNING_CODE,
            "Lumvexa has taken the request and will carry it out after the requests before it; it will finish on its own, do not send it again." } },
    HeldState { "running",
        { STILL_RUNNING_CODE, "Lumvexa has taken the request and is still carrying it out; it will finish on its own, do not send it again." } },
};

// A status names the process that holds the request; one that has ended answers nothing more, and
// its id may since have been given to another process, which its start time tells apart.
bool holder_lives(Json const& status)
{
    auto const pid = status.find("pid");
    if (pid == status.end())
        return true;
    // The type is tested first because get throws on a string. An unsigned value above the int64_t
    // range turns negative in the conversion and fails the lower bound.
    if (!pid->is_number_integer() || pid->get<int64_t>() < 1 || pid->get<int64_t>() > std::numeric_limits<pid_t>::max())
        return false;
    auto const process = process_stat(std::to_string(pid->get<int64_t>()));
    // A zombie has ended; 'X' is a process being torn down.
    if (!process || process->state == 'Z' || process->state == 'X' || process->state == 'x')
        return false;
    // Older applications name no start time.
    auto const start_time = status.find("start_time");
    // The reader stores non-negative integers as unsigned, so a negative or fractional start time
    // doesn't match.
    return start_time == status.end() || (start_time->is_number_unsigned() && start_time->get<uint64_t>() == process->start_time);
}

} // namespace

std::string automation_held_path(std::string const& ack_path)
{
    constexpr std::string_view ACK_SUFFIX = ".ack.json";
    // "a.ack.json" gives "a.held"; a path without the suffix is kept whole, so "a.txt" gives
    // "a.txt.held".
    std::string_view const stem = std::string_view(ack_path).substr(0, ack_path.size() - (ack_path.ends_with(ACK_SUFFIX) ? ACK_SUFFIX.size() : 0));
    return std::string(stem) + ".held";
}

std::optional<HeldAnswer> held_answer(std::string const& ack_path)
{
    auto const bytes = read_regular_file(automation_held_path(ack_path), MAX_HELD_STATUS_BYTES);
    if (!bytes)
        return std::nullopt;
    auto const status = parse_json(bytes.value());
    if (!status || !status.value().is_object())
        return std::nullopt;
    auto const held = status.value().find("held");
    if (held == status.value().end() || !held->is_string() || !holder_lives(status.value()))
        return std::nullopt;
    auto const found = std::ranges::find(HELD_STATES, held->get<std::string>(), &HeldState::held);
    if (found == HELD_STATES.end())
        return std::nullopt;
    // The views in the copy point to string literals, so they stay valid for the whole run.
    return found->answer;
}

} // namespace lumvexa::cli
