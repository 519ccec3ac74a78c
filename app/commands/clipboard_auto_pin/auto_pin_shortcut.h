#pragma once

// The auto-pin shortcut: its text checked and parsed into a key with modifiers, its grab on the
// desktop, and what a press of it does. "Option" and "Alt" are the Alt key, "Command" is Super.

#include "command_interface/global_shortcut_service.h"
#include "core/result.h"

#include <string_view>

namespace lumvexa {

struct App;

inline constexpr std::string_view SHORTCUT_NEEDS_MODIFIER_AND_KEY_TEXT = "Shortcut must include at least one modifier and one key.";

// A normalised text of at least two "+"-separated parts, one a modifier word and one not.
[[nodiscard]] Result<void> check_shortcut_parts(std::string_view normalised);

// Normalises `text` and reads it as modifiers and one key (letters, digits, F1 to F35, named keys
// such as Space or PageUp, and punctuation). Fails with "Invalid shortcut: " and the reason.
[[nodiscard]] Result<ParsedShortcut> parse_shortcut(std::string_view text);

// Makes `text` the grabbed shortcut when `enabled`, else lets the grab go. A text that cannot be
// parsed or grabbed fails with its reason and leaves the earlier grab in place.
[[nodiscard]] Result<void> register_auto_pin_shortcut(App&, bool enabled, std::string_view text);

// A press of the grabbed shortcut: toggles pause when auto-pin is enabled and `pressed` is its
// shortcut; anything else does nothing.
void handle_global_shortcut(App&, ParsedShortcut const& pressed);

} // namespace lumvexa
