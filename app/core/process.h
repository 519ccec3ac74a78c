#pragma once

// Running other programs directly, never through a shell. Any thread.

#include "core/result.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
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

// Starts `program`, the new file of the running program, to take this process's place; it is not
// waited for. `previous`, when not empty, is the program's former file kept beside it: removed once
// `program` runs, or renamed back over `program` and started instead when `program` cannot start.
// Fails with the reason `program` could not start.
[[nodiscard]] Result<void> start_program_in_place(fs::path const& program, fs::path const& previous);

} // namespace lumvexa
