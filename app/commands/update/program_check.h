#pragma once

// Whether an update package is a program that runs on this machine, before it replaces the running
// one. Any thread.

#include "core/result.h"

#include <chrono>
#include <filesystem>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

// Fails unless `package` is an ELF program (an executable or a position-independent executable) of
// the same class, byte order and machine as the ELF file `reference`.
[[nodiscard]] Result<void> check_program_for_this_machine(std::string_view package, fs::path const& reference = "/proc/self/exe");

// Runs `program --version` and fails unless it ends with status 0 within `time_limit` and the last
// word of its first line is `version` (the program answers "Lumvexa 1.4.0").
[[nodiscard]] Result<void> check_program_answers_version(fs::path const& program, std::string_view version,
    std::chrono::milliseconds time_limit = std::chrono::seconds(20));

} // namespace lumvexa
