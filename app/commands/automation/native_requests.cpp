#include "commands/automation/native_requests.h"

#include "commands/automation/automation_result.h"
#include "commands/pin/pin_windows.h"

#include <cstdio>

namespace lumvexa {

Result<std::optional<std::string>> open_pin_for_automation_request(App& app, AutomationRequest const& request)
{
    auto const* pin = std::get_if<PinRequest>(&request.kind);
    if (!pin)
        return std::optional<std::string> {};
    DirectPinRequest const direct {
        .image = pin->image,
        .clipboard = pin->clipboard,
        .size = pin->size ? std::optional(Extent { pin->size->width, pin->size->height }) : std::nullopt,
        .opacity = pin->opacity,
        .always_on_top = pin->always_on_top,
        .position = pin->position,
        .focus = request.options.focus,
    };
    return open_direct_pin_window(app, direct);
}

Result<ClipboardAutoPinStatus> apply_clipboard_watch_request(AutoPinOperations* operations, ClipboardWatchRequest const& request)
{
    if (!operations)
        return error(std::string(AUTO_PIN_CONTROLLER_MISSING_TEXT));
    switch (request.action) {
    case ClipboardWatchAction::On:
        return operations->set_enabled(true);
    case ClipboardWatchAction::Off:
        return operations->set_enabled(false);
    case ClipboardWatchAction::Pause:
        return operations->set_paused(true);
    case ClipboardWatchAction::Resume:
        return operations->set_paused(false);
    case ClipboardWatchAction::Toggle:
        return operations->toggle_paused();
    case ClipboardWatchAction::Configure:
        break;
    }
    // A refused shortcut ends the request before the position is applied.
    auto status = TRY(operations->read_status());
    if (request.shortcut)
        status = TRY(operations->set_shortcut(*request.shortcut));
    if (request.position)
        status = TRY(operations->set_position(*request.position));
    return status;
}

void acknowledge_direct_pin(AutomationRequest const& request, Result<std::optional<std::string>> const& outcome)
{
    if (!outcome) {
        std::fprintf(stderr, "Failed to open direct pin window: %s\n", outcome.error().c_str());
        acknowledge_automation_request(request, false, outcome.error(), "pin_failed");
    } else if (auto const& pin_id = *outcome) {
        acknowledge_automation_request(request, true, "Pinned image in Lumvexa.", std::nullopt, Json { { "pin_id", *pin_id } });
    } else {
        acknowledge_automation_request(request, false, "No image was available to pin.", "pin_unavailable");
    }
}

void acknowledge_clipboard_watch(AutomationRequest const& request, Result<ClipboardAutoPinStatus> const& outcome)
{
    if (!outcome) {
        std::fprintf(stderr, "Failed to apply clipboard-watch request: %s\n", outcome.error().c_str());
        acknowledge_automation_request(request, false, outcome.error(), "clipboard_watch_failed");
        return;
    }
    Json const metrics {
        { "enabled", outcome->enabled },
        { "paused", outcome->paused },
        { "position", auto_pin_position_word(outcome->position) },
        { "shortcut", outcome->shortcut },
    };
    acknowledge_automation_request(request, true, "Updated Lumvexa clipboard auto pin.", std::nullopt, metrics);
}

} // namespace lumvexa
