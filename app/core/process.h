#pragma once

// Running other programs directly, never through a shell, and telling whether a process still runs.
// Any thread.

#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

namespace fs = std::filesystem;

struct ProgramAnswer {
    // The exit status, or 128 + the signal that ended the program.
    int status { 0 };
    std::string output;
};

// Runs `program` with `arguments` and waits for it to end: standard input and standard error on
// /dev/null, standard output collected (the first `max_output` bytes kept). A program still
// running after `time_limit` is killed; the child is always reaped. Fails with the system's reason
// when the program cannot be started, or with a text naming the time limit.
[[nodiscard]] Result<ProgramAnswer> run_program(fs::path const& program, std::vector<std::string> const& arguments,
    std::chrono::milliseconds time_limit, size_t max_output = 64 << 10);

// Starts `program` (looked up on PATH when the name holds no "/") with `arguments` and waits up to
// `grace` for it to end: answers its exit status (128 + the signal that ended it), or nothing when
// it still runs then, in which case a thread of its own reaps it whenever it ends. Standard input
// on /dev/null, the other streams shared; the environment is this process's without the variables
// named in `unset`. Fails with the system's reason when it cannot be started.
[[nodiscard]] Result<std::optional<int>> start_program_and_watch(std::string const& program, std::vector<std::string> const& arguments,
    std::chrono::milliseconds grace, std::vector<std::string> const& unset = {});

// Starts `command` (the program's path first) on its own: standard input on /dev/null, standard
// output and error shared, no other descriptor; the environment is this process's with `added`
// ("NAME=value", replacing a variable of that name). It is not waited for: meant for a process that
// ends next. Fails with the system's reason when it cannot be started.
[[nodiscard]] Result<void> start_program_detached(std::vector<std::string> const& command, std::vector<std::string> const& added = {});

// Names, in a program started by `start_program_awaiting_ready`, the descriptor on which it reports
// that it came up.
inline constexpr char READY_FD_VARIABLE[] = "LUMVEXA_READY_FD";

enum class StartOutcome {
    // The program reported that it came up; it runs on, unwatched.
    Ready,
    // It ended without reporting.
    Ended,
    // It neither reported nor ended in time, and was killed.
    Silent,
};

struct StartReport {
    StartOutcome outcome { StartOutcome::Ready };
    // For Ended: the exit status, or 128 + the signal that ended the program.
    int status { 0 };
};

// Starts `program` as `start_program_detached` does, with one more descriptor, named by
// READY_FD_VARIABLE, and waits up to `limit` for it to report that it came up (`report_ready`).
// A report counts even when the program ends right after it. Fails with the system's reason when the
// program cannot be started.
[[nodiscard]] Result<StartReport> start_program_awaiting_ready(fs::path const& program, std::chrono::milliseconds limit);

// In a program started by `start_program_awaiting_ready`: takes the descriptor out of the
// environment, so that the programs this one starts neither see nor inherit it. Call first thing,
// before other threads run; nothing for a program started otherwise.
void take_ready_report();

// Reports once that this program came up; nothing without a descriptor taken. Main thread.
void report_ready();

// What a line of /proc/<pid>/stat tells of its process: its state letter (field 3; 'Z' for a
// zombie) and when it started (field 22, in clock ticks after boot), which tells it apart from a
// later process given the same id. The command name before them may hold spaces and parentheses.
struct ProcessStat {
    char state { 0 };
    uint64_t start_time { 0 };

    bool operator==(ProcessStat const&) const = default;
};

// Nothing when `line` is not such a line.
[[nodiscard]] std::optional<ProcessStat> parse_process_stat(std::string_view line);

// When this process started, as ProcessStat tells it; nothing when the system does not say.
[[nodiscard]] std::optional<uint64_t> own_start_time();

// Whether the process `pid` still runs: it exists, is no zombie and, when `start_time` is given,
// started then, so is not another process given the same id since.
[[nodiscard]] bool process_runs(int64_t pid, std::optional<uint64_t> start_time);

} // namespace lumvexa
