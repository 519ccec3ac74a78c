/*
 * Brings automation requests from their files to an answer. Handoff files are claimed by removing
 * them, each request file is dispatched at most once per run, and a request is then performed here
 * or queued for the interface. One mutex guards the queue, the requests being carried out and the
 * end flag, and the status files that mark a move between them are written under it. Whoever takes
 * a request out under the mutex answers it after releasing it: the ACK is written first, then the
 * status file is removed. Once the end flag is set, newly arriving requests are answered as ended
 * instead of being kept.
 */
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
#include <span>
#include <unistd.h>

namespace lumvexa {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ENDED_BEFORE_RUN_TEXT = "Lumvexa ended before the request could run.";
constexpr std::string_view ENDED_BEFORE_FINISH_TEXT = "Lumvexa ended before the request could finish.";
constexpr std::string_view INTERRUPTED_TEXT = "Lumvexa's window stopped before the request could finish.";

// Answers requests that cannot finish as failed; their status files go.
void answer_unfinished(std::span<AutomationRequest const> requests, std::string_view code, std::string_view message)
{
    // The ACK comes before the removal of the status file. A process killed between the two leaves
    // both files, and answer_abandoned_automation_requests then keeps that ACK and removes only
    // the status file.
    for (auto const& request : requests) {
        acknowledge_automation_request(request, false, std::string(message), std::string(code));
        if (request.options.ack_path)
            record_automation_hold(*request.options.ack_path, std::nullopt);
    }
}

} // namespace

void PendingAutomationRequests::push(AutomationRequest request, AutomationHold hold)
{
    auto const queued = m_mutex.locked([&]() -> Result<bool> {
        if (m_ended)
            return false;
        // The request is moved only after the m_ended check. When the lambda answers false,
        // `request` is therefore still whole for answer_unfinished below.
        m_requests.push_back(std::move(request));
        // The requests queued before learn of a changed hold too.
        bool const changed = std::exchange(m_queued_hold, hold) != hold;
        // With three requests told Terms and a fourth pushed as Queued, the span starts at 0 and
        // all four files are written; with an unchanged hold it starts at 3 and only the new one
        // is. The list holds at least the request just added, so size() - 1 cannot wrap.
        for (auto const& queued_request : std::span(m_requests).subspan(changed ? 0 : m_requests.size() - 1)) {
            if (queued_request.options.ack_path)
                record_automation_hold(*queued_request.options.ack_path, hold);
        }
        return true;
    });
    if (queued && !*queued)
        answer_unfinished({ &request, 1 }, APP_EXITED_CODE, ENDED_BEFORE_RUN_TEXT);
}

std::vector<AutomationRequest> PendingAutomationRequests::take_all()
{
    auto taken = m_mutex.locked([&]() -> Result<std::vector<AutomationRequest>> {
        for (auto const& request : m_requests) {
            if (auto const& ack = request.options.ack_path) {
                record_automation_hold(*ack, AutomationHold::Running);
                // A copy stays here because the original goes to the caller, and the final answer
                // needs the request's own data. Marking and moving happen under one lock, so
                // hold_queued cannot overwrite Running with a waiting state.
                m_running.insert_or_assign(*ack, RunningRequest { request, Runner::Interface });
            }
        }
        return std::exchange(m_requests, {});
    });
    return taken ? taken.release_value() : std::vector<AutomationRequest> {};
}

void PendingAutomationRequests::hold_queued(AutomationHold hold)
{
    // Under the lock: a request taken meanwhile must not be marked as queued again.
    (void)m_mutex.locked([&]() -> Result<void> {
        // Kept even when the queue is empty, so that the next push can tell whether its hold
        // differs from the last one.
        m_queued_hold = hold;
        for (auto const& request : m_requests) {
            if (request.options.ack_path)
                record_automation_hold(*request.options.ack_path, hold);
        }
        return {};
    });
}

bool PendingAutomationRequests::start_running(AutomationRequest const& request)
{
    auto const started = m_mutex.locked([&]() -> Result<bool> {
        // Checked under the same lock that adds the entry: either end() finds the request in
        // m_running, or this call sees m_ended. No request can slip between the two.
        if (m_ended)
            return false;
        if (auto const& ack = request.options.ack_path) {
            record_automation_hold(*ack, AutomationHold::Running);
            m_running.insert_or_assign(*ack, RunningRequest { request, Runner::Application });
        }
        return true;
    });
    if (started && !*started) {
        answer_unfinished({ &request, 1 }, APP_EXITED_CODE, ENDED_BEFORE_RUN_TEXT);
        return false;
    }
    return true;
}

bool PendingAutomationRequests::answer_running(Runner runner, std::string const& ack_path, std::function<void(AutomationRequest const&)> const& answer)
{
    auto claimed = m_mutex.locked([&]() -> Result<std::optional<RunningRequest>> {
        auto const found = m_running.find(ack_path);
        // The runner must match as well as the path, so the page cannot complete a direct pin by
        // naming its ACK path.
        if (found == m_running.end() || found->second.runner != runner)
            return std::optional<RunningRequest> {};
        // Taking the entry out under the lock is what makes the answer happen once. Of two
        // callers, or of a caller and end(), only the one that got the entry goes on to write.
        return std::optional(std::move(m_running.extract(found).mapped()));
    });
    if (!claimed || !*claimed)
        return false;
    // Called without the lock, so writing the ACK does not hold up other threads that use the
    // queue.
    answer((*claimed)->request);
    record_automation_hold(ack_path, std::nullopt);
    return true;
}

void PendingAutomationRequests::interrupt_interface_requests()
{
    auto const interrupted = m_mutex.locked([&]() -> Result<std::vector<AutomationRequest>> {
        std::vector<AutomationRequest> taken;
        std::erase_if(m_running, [&](auto& entry) {
            if (entry.second.runner != Runner::Interface)
                return false;
            // Only the value is moved from, and returning true erases the entry at once, so no
            // emptied request stays in the map.
            taken.push_back(std::move(entry.second.request));
            return true;
        });
        return taken;
    });
    if (interrupted)
        answer_unfinished(*interrupted, INTERRUPTED_CODE, INTERRUPTED_TEXT);
}

void PendingAutomationRequests::end()
{
    auto const open = m_mutex.locked([&]() -> Result<std::pair<std::vector<AutomationRequest>, std::vector<AutomationRequest>>> {
        // Set in the same locked step that empties both lists, so nothing can be added after they
        // were collected.
        m_ended = true;
        std::vector<AutomationRequest> running;
        for (auto& entry : m_running)
            running.push_back(std::move(entry.second.request));
        m_running.clear();
        return std::pair { std::exchange(m_requests, {}), std::move(running) };
    });
    if (!open)
        return;
    // The two lists are kept apart because the message tells a request that had not begun from one
    // that had.
    answer_unfinished(open->first, APP_EXITED_CODE, ENDED_BEFORE_RUN_TEXT);
    answer_unfinished(open->second, APP_EXITED_CODE, ENDED_BEFORE_FINISH_TEXT);
}

bool PendingAutomationRequests::claim_request_file(fs::path const& path)
{
    std::error_code failure;
    // Resolves links and dot parts, so "dir/./1.json" and "dir/1.json" count as one file. When
    // that fails, the absolute path cleaned up as text is used instead.
    auto canonical = fs::weakly_canonical(path, failure);
    if (failure)
        canonical = fs::absolute(path, failure).lexically_normal();
    auto const claimed = m_mutex.locked([&]() -> Result<bool> { return m_dispatched_files.insert(std::move(canonical)).second; });
    return claimed && *claimed;
}

fs::path automation_requests_dir()
{
    return app_cache_dir() / "automation-requests";
}

fs::path automation_handoffs_dir()
{
    return automation_requests_dir() / "handoffs";
}

namespace {

bool is_handoff_name(std::string const& name)
{
    // The last dot decides: "a.handoff.tmp" has the extension "tmp", and ".handoff" is a bare name
    // without an extension.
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

AutomationHold queued_hold(PendingAutomationRequests const& pending)
{
    // Worked out afresh at each call. Terms accepted in the meantime show at the next push, which
    // then also updates the requests queued earlier.
    return automation_hold(pending.pages_wait_for_reload(), legal_terms_accepted());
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
    // An error midway ends the loop but keeps the paths found so far.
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
    // The file is claimed before routing, so it counts as dispatched even when the request is
    // answered as failed further down.
    if (!pending || !pending->claim_request_file(request_file))
        return false;

    if (is_direct_pin(request)) {
        if (!app.main_thread) {
            acknowledge_automation_request(request, false,
                "Failed to dispatch direct pin window creation: runtime error: failed to send message to the webview",
                "pin_dispatch_failed");
            return true;
        }
        if (!pending->start_running(request))
            return true;
        // The callback holds its own shared pointer to the queue, so the queue stays alive until
        // the pin's outcome is known.
        perform_direct_pin(app, std::move(request), [pending](AutomationRequest const& request, DirectPinOutcome const& outcome) {
            auto const answer = [&](AutomationRequest const& running) { acknowledge_direct_pin(running, outcome); };
            // Going through answer_running means that a pin finishing after end() writes nothing
            // more. Without an ACK path there is no entry to claim, so the outcome is reported
            // directly.
            if (auto const& ack = request.options.ack_path)
                pending->answer_running(PendingAutomationRequests::Runner::Application, *ack, answer);
            else
                answer(request);
        });
        return true;
    }
    if (auto const* watch = std::get_if<ClipboardWatchRequest>(&request.kind)) {
        auto operations = clipboard_auto_pin_operations(app);
        acknowledge_clipboard_watch(request, apply_clipboard_watch_request(operations.get(), *watch));
        return true;
    }
    // Both values are read before the request is moved into the queue.
    bool const is_pin = std::holds_alternative<PinRequest>(request.kind);
    bool const focus = request.options.focus;
    // Queued before the event is sent, so a page that reacts at once finds the request.
    pending->push(std::move(request), queued_hold(*pending));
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
        // The flag comes first because queued_hold reads it.
        pending->set_pages_wait_for_reload(waiting);
        pending->hold_queued(queued_hold(*pending));
    }
}

void note_page_lost(App& app, std::string_view label)
{
    if (auto const pending = app.pending_automation_requests; pending && label == MAIN_WINDOW_LABEL)
        pending->interrupt_interface_requests();
}

void end_automation_requests(App& app)
{
    if (auto const pending = app.pending_automation_requests)
        pending->end();
}

void answer_abandoned_automation_requests()
{
    constexpr std::string_view HELD_SUFFIX = ".held";
    auto const folder = automation_requests_dir();
    // Names are collected before anything is removed, since the second loop deletes files from the
    // folder being listed.
    std::vector<std::string> stems;
    std::error_code failure;
    for (fs::directory_iterator entries(folder, failure); !failure && entries != fs::directory_iterator(); entries.increment(failure)) {
        std::string const name = entries->path().filename().string();
        if (name.size() > HELD_SUFFIX.size() && name.ends_with(HELD_SUFFIX))
            stems.push_back(name.substr(0, name.size() - HELD_SUFFIX.size()));
    }
    for (auto const& stem : stems) {
        auto const held = folder / (stem + std::string(HELD_SUFFIX));
        auto const status = read_automation_hold(held);
        // A status that cannot be read is left alone, as is one whose holder still runs.
        if (!status || status->holder_runs)
            continue;
        auto const ack = folder / (stem + ".ack.json");
        auto const request_file = folder / (stem + ".json");
        // One answered before its process was killed keeps its ACK. Only the request's own ACK path
        // (parse_automation_request) is ever written.
        if (!fs::exists(fs::symlink_status(ack, failure)) && fs::is_regular_file(fs::symlink_status(request_file, failure))) {
            if (auto const request = parse_automation_request(request_file); request && request->options.ack_path) {
                bool const began = status->hold == AutomationHold::Running;
                acknowledge_automation_request(*request, false, std::string(began ? ENDED_BEFORE_FINISH_TEXT : ENDED_BEFORE_RUN_TEXT),
                    std::string(APP_EXITED_CODE));
            }
        }
        ::unlink(held.c_str());
    }
}

bool drain_automation_handoffs(App& app)
{
    auto handoffs = list_handoff_files(automation_handoffs_dir());
    // The order is that of text, not of numbers: "1000-a" comes before "200-b".
    std::sort(handoffs.begin(), handoffs.end());

    // Every handoff is claimed (removed) before any request runs: a drain racing a later launch or
    // another drain cannot run one twice.
    std::vector<std::pair<fs::path, AutomationRequest>> requests;
    for (auto const& handoff : handoffs) {
        auto request_path = read_handoff(handoff);
        // The removal is tried even when reading failed, so an unusable handoff does not return at
        // the next drain. A failed removal means the file was not claimed, and its request is left
        // alone.
        if (::unlink(handoff.c_str()) != 0 || !request_path)
            continue;
        if (auto request = take_automation_request(*request_path))
            requests.emplace_back(*request_path, std::move(*request));
    }
    bool dispatched = false;
    // Unlike ||, the |= operator still calls the function after an earlier true, so every request
    // is dispatched.
    for (auto& [path, request] : requests)
        dispatched |= dispatch_automation_request(app, std::move(request), path);
    return dispatched;
}

void discard_matching_handoff(std::string_view request_path)
{
    // A handoff's content must be valid UTF-8, so a path with a broken byte can match only in its
    // replaced form.
    auto const wanted = to_utf8_lossy(request_path);
    for (auto const& handoff : list_handoff_files(automation_handoffs_dir())) {
        if (auto content = read_handoff(handoff); content && *content == wanted)
            ::unlink(handoff.c_str());
    }
}

} // namespace lumvexa
