#pragma once

// The operations that change clipboard auto-pin. Each reads, changes and writes "state.json" under
// the state lock, copies the settings it wrote into the controller, re-grabs the shortcut where it
// changed, announces the status to every window and refreshes the tray menu. None holds the
// controller's lock across files, the shortcut, events or the tray. Any thread.
//
// While the legal terms are not accepted auto-pin cannot listen: switching it on and resuming it
// are refused, and the controller keeps it off whatever the file says. Whenever auto-pin starts
// listening, what the clipboard holds at that moment counts as seen.

#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "commands/state/app_state.h"
#include "core/result.h"

#include <string_view>

namespace lumvexa {

struct App;

inline constexpr std::string_view AUTO_PIN_STATUS_EVENT = "clipboard-auto-pin:status";
inline constexpr std::string_view AUTO_PIN_TOAST_EVENT = "clipboard-auto-pin:toast";
inline constexpr std::string_view AUTO_PIN_TERMS_NOT_ACCEPTED_TEXT
    = "Clipboard auto pin can be switched on only after the Lumvexa terms are accepted.";

// Whether the legal terms that "state.json" records as accepted are the required ones.
[[nodiscard]] bool legal_terms_accepted();

// Switches auto-pin on or off; an empty stored shortcut becomes the default when it goes on. A
// shortcut that cannot be grabbed fails and changes nothing. Starts the watcher if none runs.
[[nodiscard]] Result<ClipboardAutoPinStatus> set_auto_pin_enabled(App&, ClipboardAutoPinController&, bool enabled);

// Pauses or resumes; while enabled a toast tells the new state.
[[nodiscard]] Result<ClipboardAutoPinStatus> set_auto_pin_paused(App&, ClipboardAutoPinController&, bool paused);

// Pauses when the controller (not the file) says listening, else resumes.
[[nodiscard]] Result<ClipboardAutoPinStatus> toggle_auto_pin_paused(App&, ClipboardAutoPinController&);

// Stores the normalised shortcut; one without a modifier and a key, or one that cannot be parsed
// or grabbed, fails and changes nothing.
[[nodiscard]] Result<ClipboardAutoPinStatus> set_auto_pin_shortcut(App&, ClipboardAutoPinController&, std::string_view shortcut);

// Stores one of the six position words; any other text is stored as "top-right".
[[nodiscard]] Result<ClipboardAutoPinStatus> set_auto_pin_position(App&, ClipboardAutoPinController&, std::string_view position);

// Sends "clipboard-auto-pin:status" with the status.
void emit_auto_pin_status(App&, ClipboardAutoPinStatus const&);

// Tells `text` by a desktop notification while the main window, which would show it, is hidden.
void notify_while_main_hidden(App&, std::string const& text);

// Start-up: applies the (gated) stored settings, takes the baseline and announces the status when
// auto-pin listens, starts the watcher, grabs the shortcut and builds the tray menu. Failures are
// written to standard error. Main thread.
void start_clipboard_auto_pin(App&, AppState const& settings);

} // namespace lumvexa
