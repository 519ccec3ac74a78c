#pragma once

// The application's end of the automation channel: requests named on the launch arguments or in
// handoff files are read, performed here (pins, clipboard-watch) or queued for the interface.
//
// Launch intake (start-up at first launch, the single-instance hand-over at a later launch):
// when `--lumvexa-automation-request PATH` is present,
//     auto request = take_automation_request(PATH);       // PATH absolute, or relative to this
//     if (request) {                                      // process's working folder
//         discard_matching_handoff(PATH);
//         dispatch_automation_request(app, std::move(*request), PATH);
//     }
// otherwise files to open, then drain_automation_handoffs(app), then show the main window when
// that answered false. The reopen event calls drain_automation_handoffs(app) and shows the window.

#include "commands/automation/automation_request.h"
#include "commands/automation/request_hold.h"
#include "core/poisonable_mutex.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct App;

inline constexpr std::string_view AUTOMATION_REQUEST_AVAILABLE_EVENT = "automation:request-available";

// Handoff files are a path and a line break; anything larger is refused unread.
inline constexpr size_t MAX_HANDOFF_BYTES = 64 * 1024;

// How a request still open is answered when it cannot finish: the application ended
// (APP_EXITED_CODE), or the page that carried it out lost its web process (INTERRUPTED_CODE).
inline constexpr std::string_view APP_EXITED_CODE = "app_exited";
inline constexpr std::string_view INTERRUPTED_CODE = "request_interrupted";

// The requests waiting for the interface, in arrival order, and what this run has already done
// with requests: the request files dispatched (each at most once per run) and the requests being
// carried out, by the interface or by the application itself, until they are answered. It owns
// where each request that a tool waits for stands, and tells that tool through the request's
// status file (request_hold.h). Thread-safe; the lock is held only for the list and set
// operations and the status files they change.
class PendingAutomationRequests {
public:
    // Who carries out a request once it left the queue.
    enum class Runner {
        Interface,   // the main page, which took it with take_pending_automation_requests
        Application, // the application itself (a direct pin)
    };

    // Appends one request; its tool is told that it is held or waits for its turn (`hold`). Once
    // the application has ended the request is answered as such instead. Does nothing when the
    // lock is poisoned.
    void push(AutomationRequest, AutomationHold hold);

    // Moves every request out, oldest first: from now on the interface carries them out (their
    // tools are told so) until complete_automation_request answers them. Nothing, with the queue
    // untouched, when the lock is poisoned.
    [[nodiscard]] std::vector<AutomationRequest> take_all();

    // Tells the tools of every queued request why it waits now.
    void hold_queued(AutomationHold hold);

    // The application carries out `request` itself (a direct pin) from now until it is answered.
    // False once the application has ended: the request is then answered as such.
    [[nodiscard]] bool start_running(AutomationRequest const& request);

    // Answers the request that `runner` carries out for `ack_path`, once: `answer` writes its ACK,
    // or says why it cannot. Either way the request is done and its status file goes, so that its
    // tool never hears that a request still runs that has ended. False, calling nothing, when
    // `runner` carries out no request for `ack_path` (never taken, answered before, or ended).
    bool answer_running(Runner runner, std::string const& ack_path, std::function<void(AutomationRequest const&)> const& answer);

    // The interface's page lost its web process: the requests it was carrying out are answered as
    // interrupted. Those still queued stay for the page that replaces it.
    void interrupt_interface_requests();

    // The application ends: every request still queued or being carried out is answered as failed
    // (APP_EXITED_CODE) and its status file goes; a request that arrives later is answered so at
    // once.
    void end();

    // Whether the pages wait for the user's word in the reload message.
    [[nodiscard]] bool pages_wait_for_reload() const { return m_pages_wait_for_reload; }
    void set_pages_wait_for_reload(bool waiting) { m_pages_wait_for_reload = waiting; }

    // Records the request file `path` (made canonical) as dispatched; false when it was before.
    // Once the lock is poisoned nothing is claimed any more.
    [[nodiscard]] bool claim_request_file(std::filesystem::path const& path);

private:
    struct RunningRequest {
        AutomationRequest request;
        Runner runner;
    };

    PoisonableMutex m_mutex;
    std::vector<AutomationRequest> m_requests;
    // By ACK path; requests that nobody waits for are not kept.
    std::map<std::string, RunningRequest, std::less<>> m_running;
    std::set<std::filesystem::path> m_dispatched_files;
    // The hold the queued requests' tools were last told.
    AutomationHold m_queued_hold { AutomationHold::Queued };
    bool m_ended { false };
    std::atomic<bool> m_pages_wait_for_reload { false };
};

// The request folder, "automation-requests" in the cache folder, and its handoff folder
// "handoffs". Create nothing.
[[nodiscard]] std::filesystem::path automation_requests_dir();
[[nodiscard]] std::filesystem::path automation_handoffs_dir();

// The handoff files of `folder` (entries whose extension is exactly "handoff"), in listing order.
// Nothing when the folder cannot be listed.
[[nodiscard]] std::vector<std::filesystem::path> list_handoff_files(std::filesystem::path const& folder);

// Reads the request file at `path` (parse_automation_request); a file that cannot be taken but names
// its own ACK file is answered there with the refusal (automation_request_refusal), at once. Any
// thread.
[[nodiscard]] std::optional<AutomationRequest> take_automation_request(std::filesystem::path const& path);

// Routes one request read from `request_file`: a pin of an image file or of the clipboard is
// posted to the main thread and acknowledged there; clipboard-watch goes to the auto-pin
// controller and is acknowledged; any other request is queued (its tool told where it stands, see
// request_hold.h), "automation:request-available" is sent (to every window, when the window "main"
// exists), and the main window is shown unless the request is a pin. Returns false, doing nothing,
// when the queue is not registered or that file was dispatched before in this run. Any thread.
bool dispatch_automation_request(App&, AutomationRequest, std::filesystem::path const& request_file);

// The pages start waiting for the user's word in the reload message (true) or are loaded again
// (false): the tools whose requests wait in the queue are told why they wait now. Any thread.
void note_pages_wait_for_reload(App&, bool waiting);

// The page of the window `label` lost its web process: when it is the main page, the requests it
// was carrying out are answered as interrupted. Any thread.
void note_page_lost(App&, std::string_view label);

// The application ends: every request still held, queued or being carried out is answered as
// failed and its status file removed (PendingAutomationRequests::end). Any thread.
void end_automation_requests(App&);

// At start: answers the requests that a Lumvexa ended abnormally (killed) left open. Their status
// files lie in the request folder ("automation-requests" in the cache folder) beside the request
// files "<stem>.json"; each whose process no longer runs is removed, and its request answered at its
// own ACK as end_automation_requests would have, unless an ACK is there. Links are not followed;
// nothing else is touched. Any thread.
void answer_abandoned_automation_requests();

// Takes in every handoff file in path order: each is read (a regular file of at most
// MAX_HANDOFF_BYTES), removed, and only when the removal succeeded (the file is claimed) is the
// request it names read; the requests read are then dispatched in order. Answers whether any
// request was dispatched. Any thread.
bool drain_automation_handoffs(App&);

// Removes every handoff file whose trimmed content equals `request_path` (invalid UTF-8 replaced
// by U+FFFD, not trimmed), so a request taken from the launch arguments is not run again from its
// handoff. Failures are passed over. Any thread.
void discard_matching_handoff(std::string_view request_path);

} // namespace lumvexa
