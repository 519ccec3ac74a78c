#pragma once

// Why a request queued for the interface waits rather than runs, told to the tool that waits for
// it: a small status file beside the request's ACK file holds {"held":"terms"} or
// {"held":"reload"} while the request waits and is gone once the interface takes it.

#include "core/enum_text.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lumvexa {

enum class AutomationHold {
    Terms,  // the legal terms are not accepted yet
    Reload, // the pages wait for the user's word in the reload message
};
template<>
struct EnumTexts<AutomationHold> {
    static constexpr std::array<std::string_view, 2> texts { "terms", "reload" };
};

// The hold of a request queued now: the reload while the pages wait for it (nothing runs before),
// else the terms while they are not accepted; nothing when the interface can take it.
[[nodiscard]] std::optional<AutomationHold> automation_hold(bool pages_wait_for_reload, bool terms_accepted);

// The status file of the ACK file "<stem>.ack.json": "<stem>.held" beside it. Nothing for any
// other name.
[[nodiscard]] std::optional<std::filesystem::path> automation_held_path_for(std::filesystem::path const& ack_path);

// Writes the status file of `ack_path` for `hold`, or removes it for nothing. Failures are passed
// over: the tool then only reports its time-out. Any thread.
void record_automation_hold(std::filesystem::path const& ack_path, std::optional<AutomationHold> hold);

} // namespace lumvexa
