#include "commands/automation/automation_intake.h"

#include "command_interface/app.h"
#include "command_interface/events.h"
#include "command_interface/window_control.h"
#include "commands/automation/automation_result.h"
#include "commands/automation/native_requests.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"
#include "core/files.h"
#include "core/text.h"

#include <algorithm>
#include <unistd.h>

namespace lumvexa {

namespace fs = std::filesystem;

void PendingAutomationRequests::push(AutomationRequest request)
{
    (void)m_mutex.locked([&]() -> Result<void> {
        m_requests.push_back(std::move(request));
        return {};
    });
}

std::vector<AutomationRequest> PendingAutomationRequests::take_all()
{
    auto taken = m_mutex.locked([&]() -> Result<std::vector<AutomationRequest>> {
        for (auto const& request : m_requests) {
            if (request.options.ack_path) {
                m_handed_out_acks.insert(*request.options.ack_path);
                record_automation_hold(*request.options.ack_path, std::nullopt);
            }
        }
        return std::exchange(m_requests, {});
    });
    return taken ? taken.release_value() : std::vector<AutomationRequest> {};
}

void PendingAutomationRequests::hold_queued(std::optional<AutomationHold> hold)
{
    // Under the lock: a request taken meanwhile must not be left marked as held.
    (void)m_mutex.locked([&]() -> Result<void> {
        for (auto const& request : m_requests) {
            if (request.options.ack_path)
                record_automation_hold(*request.options.ack_path, hold);
        }
        return {};
    });
}

bool PendingAutomationRequests::claim_ack_path(std::string const& ack_path)
{
    auto const claimed = m_mutex.locked([&]() -> Result<bool> { return m_handed_out_acks.erase(ack_path) == 1; });
    return claimed && *claimed;
}

void PendingAutomationRequests::release_ack_path(std::string const& ack_path)
{
    (void)m_mutex.locked([&]() -> Result<void> {
        m_handed_out_acks.insert(ack_path);
        return {};
    });
}

bool PendingAutomationRequests::claim_request_file(fs::path const& path)
{
    std::error_code failure;
    auto canonical = fs::weakly_canonical(path, failure);
    if (failure)
        canonical = fs::absolute(path, failure).lexically_normal();
    auto const claimed = m_mutex.locked([&]() -> Result<bool> { return m_dispatched_files.insert(std::move(canonical)).second; });
    return claimed && *claimed;
}

fs::path automation_handoffs_dir()
{
    return app_cache_dir() / "automation-requests" / "handoffs";
}

namespace {

bool is_handoff_name(std::string const& name)
{
    auto const dot = name.rfind('.');
    return dot != std::string::npos && dot != 0 && std::string_view(name).substr(dot + 1) == "handoff";
}

// The request path a handoff file holds: valid UTF-8, trimmed.
Result<std::string> read_handoff(fs::path const& handoff)
{
    auto const content = TRY(read_regular_file(handoff, MAX_HANDOFF_BYTES, FollowLinks::No));
    if (!is_valid_utf8(content))
        return error("handoff file is not UTF-8 text");
    return std::string(trim_unicode_whitespace(content));
}

void tell_held_requests(PendingAutomationRequests& pending)
{
    pending.hold_queued(automation_hold(pending.pages_wait_for_reload(), legal_terms_accepted()));
}

bool is_direct_pin(AutomationRequest const& request)
{
    auto const* pin = std::get_if<PinRequest>(&request.kind);
    return pin && (pin->image || pin->clipboard);
}

} // namespace

std::vector<fs::path> list_handoff_files(fs::path const& folder)
{
    std::vector<fs::path> handoffs;
    std::error_code failure;
    fs::directory_iterator entries(folder, failure);
    for (; !failure && entries != fs::directory_iterator(); entries.increment(failure)) {
        if (is_handoff_name(entries->path().filename().string()))
            handoffs.push_back(entries->path());
    }
    return handoffs;
}

std::optional<AutomationRequest> take_automation_request(fs::path const& path)
{
    auto request = parse_automation_request(path);
    if (request)
        return request.release_value();
    if (auto const refusal = automation_request_refusal(path, request.error()))
        acknowledge_refused_automation_request(*refusal);
    return std::nullopt;
}

bool dispatch_automation_request(App& app, AutomationRequest request, fs::path const& request_file)
{
    auto const pending = app.pending_automation_requests;
    if (!pending || !pending->claim_request_file(request_file))
        return false;

    if (is_direct_pin(request)) {
        if (!app.main_thread) {
            acknowledge_automation_request(request, false,
                "Failed to dispatch direct pin window creation: runtime error: failed to send message to the webview",
                "pin_dispatch_failed");
            return true;
        }
        perform_direct_pin(app, std::move(request));
        return true;
    }
    if (auto const* watch = std::get_if<ClipboardWatchRequest>(&request.kind)) {
        auto operations = clipboard_auto_pin_operations(app);
        acknowledge_clipboard_watch(request, apply_clipboard_watch_request(operations.get(), *watch));
        return true;
    }
    bool const is_pin = std::holds_alternative<PinRequest>(request.kind);
    bool const focus = request.options.focus;
    pending->push(std::move(request));
    tell_held_requests(*pending);
    if (app.windows && app.events && app.windows->window_exists(MAIN_WINDOW_LABEL))
        app.events->emit_all(AUTOMATION_REQUEST_AVAILABLE_EVENT, nullptr);
    if (is_pin)
        return true;
    if (focus)
        show_main_window(app);
    else
        show_main_window_unfocused(app);
    return true;
}

void note_pages_wait_for_reload(App& app, bool waiting)
{
    if (auto const pending = app.pending_automation_requests) {
        pending->set_pages_wait_for_reload(waiting);
        tell_held_requests(*pending);
    }
}

bool drain_automation_handoffs(App& app)
{
    auto handoffs = list_handoff_files(automation_handoffs_dir());
    std::sort(handoffs.begin(), handoffs.end());

    // Every handoff is claimed (removed) before any request runs: a drain racing a later launch or
    // another drain cannot run one twice.
    std::vector<std::pair<fs::path, AutomationRequest>> requests;
    for (auto const& handoff : handoffs) {
        auto request_path = read_handoff(handoff);
        if (::unlink(handoff.c_str()) != 0 || !request_path)
            continue;
        if (auto request = take_automation_request(*request_path))
            requests.emplace_back(*request_path, std::move(*request));
    }
    bool dispatched = false;
    for (auto& [path, request] : requests)
        dispatched |= dispatch_automation_request(app, std::move(request), path);
    return dispatched;
}

void discard_matching_handoff(std::string_view request_path)
{
    auto const wanted = to_utf8_lossy(request_path);
    for (auto const& handoff : list_handoff_files(automation_handoffs_dir())) {
        if (auto content = read_handoff(handoff); content && *content == wanted)
            ::unlink(handoff.c_str());
    }
}

} // namespace lumvexa
