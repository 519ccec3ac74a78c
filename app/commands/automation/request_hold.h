#pragma once

// Where a request that its tool waits for stands, told to that tool: a small status file beside
// the request's ACK file holds {"held":"terms"}, {"held":"reload"}, {"held":"queued"} or
// {"held":"running"} with the application's process id and start time
// ({"held":"running","pid":4242,"start_time":98765}) from the moment the application takes the
// request until it is answered. The tool reads it only when its wait runs out, to say whether the
// request will still run: only while that process runs.

#include "core/enum_text.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lumvexa {

enum class AutomationHold {
    Terms,   // queued; the legal terms are not accepted yet
    Reload,  // queued; the pages wait for the user's word in the reload message
    Queued,  // queued; nothing holds it, it waits for its turn
    Running, // being carried out, by the interface or by the application itself
};
template<>
struct EnumTexts<AutomationHold> {
    static constexpr std::array<std::string_view, 4> texts { "terms", "reload", "queued", "running" };
};

// The hold of a queued request: the reload while the pages wait for it (nothing runs before),
// else the terms while they are not accepted, else its turn.
[[nodiscard]] AutomationHold automation_hold(bool pages_wait_for_reload, bool terms_accepted);

// The status file of the ACK file "<stem>.ack.json": "<stem>.held" beside it. Nothing for any
// other name.
[[nodiscard]] std::optional<std::filesystem::path> automation_held_path_for(std::filesystem::path const& ack_path);

// Writes the status file of `ack_path` for `hold`, or removes it for nothing (where its folder takes
// no removal, empties it: it then names no hold). Failures are passed over: the tool then only
// reports its time-out. Any thread.
void record_automation_hold(std::filesystem::path const& ack_path, std::optional<AutomationHold> hold);

// A status file as read back: the hold, and whether the process that wrote it still runs.
struct AutomationHoldStatus {
    AutomationHold hold;
    bool holder_runs;
};

// Reads the status file `held` (a regular file, not a link); nothing when it is not one that names
// its hold and process.
[[nodiscard]] std::optional<AutomationHoldStatus> read_automation_hold(std::filesystem::path const& held);

} // namespace lumvexa
