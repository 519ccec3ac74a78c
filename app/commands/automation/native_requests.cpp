/*
 * Carries out the automation requests for pins and for the clipboard watch, and turns their
 * outcomes into ACKs. A pin goes through perform_direct_pin, which checks an image file on the
 * thread pool when there is one, opens the window on the main thread and hands the outcome to a
 * callback; acknowledge_direct_pin turns such an outcome into the ACK. A clipboard-watch request
 * is applied through the AutoPinOperations interface, and the status it returns becomes the
 * metrics of its ACK.
 */
#include "commands/automation/native_requests.h"

#include "command_interface/app.h"
#include "command_interface/main_thread.h"
#include "commands/automation/automation_result.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"
#include "commands/pin/pin_windows.h"
#include "core/thread_pool.h"

#include <cstdio>

namespace lumvexa {

// The outcome has three states: an error, the id of the pin, or success without an id. A request
// of another kind gives the last one, which acknowledge_direct_pin reports as "pin_unavailable".
DirectPinOutcome open_pin_for_automation_request(App& app, AutomationRequest const& request)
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

// The callback runs on one of two threads: where the image check ran if that check fails,
// otherwise on the main thread after the attempt to open. It must cope with both. The app is
// captured by reference and has to outlive the posted work.
void perform_direct_pin(App& app, AutomationRequest request, std::function<void(AutomationRequest const&, DirectPinOutcome const&)> answer)
{
    // Mutable, so that the request and the callback can be moved on into the main-thread task
    // instead of being copied.
    auto perform = [&app, request = std::move(request), answer = std::move(answer)]() mutable {
        auto const* pin = std::get_if<PinRequest>(&request.kind);
        // Only a pin that names an image file has something to check here; clipboard and
        // current-view pins go straight to the main thread.
        if (pin && pin->image) {
            if (auto checked = check_pin_image(*pin->image); !checked)
                return answer(request, checked.release_error());
        }
        app.main_thread->post([&app, request = std::move(request), answer = std::move(answer)] { answer(request, open_pin_for_automation_request(app, request)); });
    };
    // Without a pool the image check runs on the caller's thread, but the window is still opened
    // through the main thread's queue.
    if (app.pool)
        app.pool->post(std::move(perform));
    else
        perform();
}

namespace {

// Binds the app and its controller to the AutoPinOperations interface, so that
// apply_clipboard_watch_request needs neither. It shares ownership of the controller but only
// refers to the app, which must live longer than this object.
class ControllerOperations final : public AutoPinOperations {
public:
    ControllerOperations(App& app, std::shared_ptr<ClipboardAutoPinController> controller)
        : m_app(app)
        , m_controller(std::move(controller))
    {
    }

    Result<ClipboardAutoPinStatus> set_enabled(bool on) override { return set_auto_pin_enabled(m_app, *m_controller, on); }
    Result<ClipboardAutoPinStatus> set_paused(bool on) override { return set_auto_pin_paused(m_app, *m_controller, on); }
    Result<ClipboardAutoPinStatus> toggle_paused() override { return toggle_auto_pin_paused(m_app, *m_controller); }
    Result<ClipboardAutoPinStatus> read_status() override { return read_auto_pin_status(*m_controller); }
    Result<ClipboardAutoPinStatus> set_shortcut(std::string const& text) override { return set_auto_pin_shortcut(m_app, *m_controller, text); }
    Result<ClipboardAutoPinStatus> set_position(std::string const& text) override { return set_auto_pin_position(m_app, *m_controller, text); }

private:
    App& m_app;
    std::shared_ptr<ClipboardAutoPinController> m_controller;
};

} // namespace

// Null means the app has no controller. The result may be passed on unchecked, since
// apply_clipboard_watch_request answers null with an error.
std::unique_ptr<AutoPinOperations> clipboard_auto_pin_operations(App& app)
{
    if (!app.clipboard_auto_pin)
        return nullptr;
    return std::make_unique<ControllerOperations>(app, app.clipboard_auto_pin);
}

Result<ClipboardAutoPinStatus> apply_clipboard_watch_request(AutoPinOperations* operations, ClipboardWatchRequest const& request)
{
    if (!operations)
        return error(std::string(AUTO_PIN_CONTROLLER_MISSING_TEXT));
    // Every action but Configure is a single call and returns at once, so a shortcut or position
    // in the request has an effect only with Configure.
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
    // Status already holds the current state, so a Configure request with neither field simply
    // returns it. Each setting applied replaces it with the newer status.
    if (request.shortcut)
        status = TRY(operations->set_shortcut(*request.shortcut));
    if (request.position)
        status = TRY(operations->set_position(*request.position));
    return status;
}

namespace {

// A pin of a file or of the clipboard shows what it names; a source picks the view of a pin of the
// current view only.
std::vector<std::string> direct_pin_warnings(AutomationRequest const& request)
{
    auto const* pin = std::get_if<PinRequest>(&request.kind);
    if (pin && pin->source)
        return { "--source is not applied; it picks the view of --current only." };
    return {};
}

} // namespace

// The first test separates an error from success, the second looks at the optional id inside. An
// error gives "pin_failed" with its own text, an empty id gives "pin_unavailable", and only an id
// gives ok true.
void acknowledge_direct_pin(AutomationRequest const& request, DirectPinOutcome const& outcome)
{
    if (!outcome) {
        // Printed as well as acknowledged, because a request without ack_path would otherwise
        // leave no sign of the failure.
        std::fprintf(stderr, "Failed to open direct pin window: %s\n", outcome.error().c_str());
        acknowledge_automation_request(request, false, outcome.error(), "pin_failed");
    } else if (auto const& pin_id = *outcome) {
        // The inner braces form a key and value pair, which makes this the object {"pin_id": ...}
        // and not an array; the reader accepts metrics only as a map.
        acknowledge_automation_request(request, true, "Pinned image in Lumvexa.", std::nullopt, Json { { "pin_id", *pin_id } },
            direct_pin_warnings(request));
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
    // Taken from the status returned after the action, so the ACK shows the resulting state and
    // not what was asked for.
    Json const metrics {
        { "enabled", outcome->enabled },
        { "paused", outcome->paused },
        { "position", auto_pin_position_word(outcome->position) },
        { "shortcut", outcome->shortcut },
    };
    acknowledge_automation_request(request, true, "Updated Lumvexa clipboard auto pin.", std::nullopt, metrics);
}

} // namespace lumvexa
