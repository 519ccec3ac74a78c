#pragma once

// Where the application stands with a request whose ACK has not come: it keeps a status file
// "<stem>.held" beside the ACK file "<stem>.ack.json" from the moment it takes the request until
// it answers it, holding {"held":"terms"}, {"held":"reload"}, {"held":"queued"} or
// {"held":"running"}, with its process id as "pid" and that process's start time as "start_time".
// The tool reads it only when its wait runs out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa::cli {

// The status file of the ACK path "<stem>.ack.json": "<stem>.held".
[[nodiscard]] std::string automation_held_path(std::string const& ack_path);

// The most bytes of a status file read: it holds a few dozen.
inline constexpr size_t MAX_HELD_STATUS_BYTES = 1024;

// What the tool answers when its wait ran out while the application holds the request: the
// request will still run, so it is not to be sent again.
struct HeldAnswer {
    std::string_view error_code;
    std::string_view message;
};

// The answer for the status file of `ack_path`; nothing when there is none, it is no regular file
// of at most MAX_HELD_STATUS_BYTES, it is not one of the four, or the process it names has ended, is
// a zombie or has another start time (it ended abnormally: a normal end answers every request it
// holds).
[[nodiscard]] std::optional<HeldAnswer> held_answer(std::string const& ack_path);

} // namespace lumvexa::cli
