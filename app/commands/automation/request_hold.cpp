/*
 * Keeps the small status file that tells a waiting tool where its request stands. The
 * application's side picks a hold, derives the file's path from the ACK path and writes or removes
 * the file; the tool's side parses it and checks whether the process named in it still runs. Both
 * sides depend on the same keys: "held", "pid" and the optional "start_time".
 */
#include "commands/automation/request_hold.h"

#include "core/file_descriptor.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_text.h"
#include "core/process.h"
#include "core/text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace lumvexa {

AutomationHold automation_hold(bool pages_wait_for_reload, bool terms_accepted)
{
    if (pages_wait_for_reload)
        return AutomationHold::Reload;
    if (!terms_accepted)
        return AutomationHold::Terms;
    return AutomationHold::Queued;
}

std::optional<std::filesystem::path> automation_held_path_for(std::filesystem::path const& ack_path)
{
    constexpr std::string_view ACK_SUFFIX = ".ack.json";
    std::string const name = ack_path.filename().string();
    // `<=` also refuses a name that is nothing but the suffix, which would leave an empty stem.
    // "17-show.ack.json" has 16 characters, 9 of them the suffix, so the first 7 are kept and give
    // "17-show.held".
    if (name.size() <= ACK_SUFFIX.size() || !name.ends_with(ACK_SUFFIX))
        return std::nullopt;
    return ack_path.parent_path() / (name.substr(0, name.size() - ACK_SUFFIX.size()) + ".held");
}

void record_automation_hold(std::filesystem::path const& ack_path, std::optional<AutomationHold> hold)
{
    auto const held = automation_held_path_for(ack_path);
    if (!held)
        return;
    if (!hold) {
        // A folder that no longer takes changes keeps the file: emptied, it says nothing of a hold.
        if (::unlink(held->c_str()) != 0 && errno != ENOENT) {
            // O_TRUNC empties the file on opening, so nothing needs to be written.
            // read_automation_hold() then finds no JSON object in it and returns nothing.
            if (FileDescriptor const emptied(::open(held->c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC)); emptied.get() < 0)
                std::fprintf(stderr, "The status file of a request could not be removed: %s: %s\n", held->c_str(), system_error_text(errno).c_str());
        }
        return;
    }
    Json status = Json::object();
    status["held"] = std::string(enum_text(*hold));
    // The tool trusts the status only while this process runs: one that ended abnormally answers
    // nothing more, and its id may be given to another process.
    status["pid"] = ::getpid();
    // Without a start time the key is left out, and the reader has just the process id to go by.
    if (auto const start_time = own_start_time())
        status["start_time"] = *start_time;
    (void)write_file_atomic(*held, json_text(status, JsonLayout::Compact), Flush::No, ".held.tmp");
}

std::optional<AutomationHoldStatus> read_automation_hold(std::filesystem::path const& held)
{
    // A status file is a few dozen bytes.
    constexpr size_t MAX_STATUS_BYTES = 1024;
    auto const text = read_regular_file(held, MAX_STATUS_BYTES, FollowLinks::No);
    if (!text)
        return std::nullopt;
    // With exceptions turned off, broken or empty text gives a discarded value, which the
    // is_object() test below turns away.
    auto const status = Json::parse(*text, nullptr, false);
    // Each contains() must come before the [] on its key: on a const object, [] requires the key
    // to exist.
    if (!status.is_object() || !status.contains("held") || !status["held"].is_string() || !status.contains("pid")
        || !status["pid"].is_number_integer())
        return std::nullopt;
    auto const hold = enum_from_text<AutomationHold>(status["held"].get<std::string>());
    if (!hold)
        return std::nullopt;
    std::optional<uint64_t> start_time;
    if (auto const start = status.find("start_time"); start != status.end()) {
        // A start time of the wrong kind, such as -1, voids the whole status; falling back to the
        // process id alone could take another process for the holder.
        if (!start->is_number_unsigned())
            return std::nullopt;
        start_time = start->get<uint64_t>();
    }
    return AutomationHoldStatus { *hold, process_runs(status["pid"].get<int64_t>(), start_time) };
}

} // namespace lumvexa
