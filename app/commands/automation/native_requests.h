#pragma once

// The automation requests that the application performs itself rather than queueing for the
// interface: a pin of an image file or of the clipboard, and clipboard-watch. The pin and auto-pin
// modules carry them out; this is the seam through which the intake reaches them.

#include "commands/automation/automation_request.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "core/json.h"
#include "core/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumvexa {

struct App;

// What a direct pin came to: the new pin's id, nothing when no image was available, or the failure
// text.
using DirectPinOutcome = Result<std::optional<std::string>>;

// Opens the pin window of a pin request that names an image file or the clipboard. Main thread
// only.
[[nodiscard]] DirectPinOutcome open_pin_for_automation_request(App&, AutomationRequest const&);

// Performs a pin request that names an image file or the clipboard and hands its outcome to
// `answer`: an image file that a pin would show nothing of is refused (check_pin_image, on the
// worker pool), else the pin window opens on the main thread (open_pin_for_automation_request).
// Needs the application's main thread. Any thread; `answer` runs on either.
void perform_direct_pin(App&, AutomationRequest, std::function<void(AutomationRequest const&, DirectPinOutcome const&)> answer);

// The auto-pin controller's operations, bound to the application. Each answers the controller's
// status after the change, or the failure text. Any thread; they take the controller's lock.
class AutoPinOperations {
public:
    virtual ~AutoPinOperations() = default;
    virtual Result<ClipboardAutoPinStatus> set_enabled(bool) = 0;
    virtual Result<ClipboardAutoPinStatus> set_paused(bool) = 0;
    virtual Result<ClipboardAutoPinStatus> toggle_paused() = 0;
    virtual Result<ClipboardAutoPinStatus> read_status() = 0;
    virtual Result<ClipboardAutoPinStatus> set_shortcut(std::string const&) = 0;
    virtual Result<ClipboardAutoPinStatus> set_position(std::string const&) = 0;
};

// The registered controller's operations, or null while none is registered.
[[nodiscard]] std::unique_ptr<AutoPinOperations> clipboard_auto_pin_operations(App&);

inline constexpr std::string_view AUTO_PIN_CONTROLLER_MISSING_TEXT = "Clipboard auto pin controller is not available.";

// Performs a clipboard-watch request's action with `operations` (null: the controller is missing).
[[nodiscard]] Result<ClipboardAutoPinStatus> apply_clipboard_watch_request(AutoPinOperations* operations, ClipboardWatchRequest const&);

// Acknowledges a direct pin from its outcome (pin id, no image, or failure text); a failure also
// leaves "Failed to open direct pin window: ..." on standard error.
void acknowledge_direct_pin(AutomationRequest const&, DirectPinOutcome const& outcome);

// Acknowledges a clipboard-watch request from its outcome; a failure also leaves
// "Failed to apply clipboard-watch request: ..." on standard error.
void acknowledge_clipboard_watch(AutomationRequest const&, Result<ClipboardAutoPinStatus> const& outcome);

} // namespace lumvexa
