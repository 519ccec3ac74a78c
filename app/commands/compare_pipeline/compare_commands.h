#pragma once

#include "command_interface/command.h"

#include <span>

namespace lumvexa {

// prepare_compare_pair and cancel_compare_job; both use App::compare_engine.
[[nodiscard]] std::span<CommandSpec const> compare_pipeline_commands();

} // namespace lumvexa
