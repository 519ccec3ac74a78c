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

// The requests waiting for the interface, in arrival order, and what this run has already done
// with requests: the request files dispatched (each at most once per run) and the ACK paths the
// interface was handed and has not completed yet. Thread-safe; the lock is held only for the
// list and set operations themselves.
class PendingAutomationRequests {
public:
    // Appends one request. Does nothing when the lock is poisoned.
    void push(AutomationRequest);

    // Moves every request out, oldest first, and records their ACK paths as handed out; their
    // status files (request_hold.h) go. Nothing, with the queue untouched, when the lock is
    // poisoned.
    [[nodiscard]] std::vector<AutomationRequest> take_all();

    // Tells the tools of every queued request why it waits (`hold`) or that it no longer does
    // (nothing), through the status files beside their ACK files.
    void hold_queued(std::optional<AutomationHold> hold);

    // Whether the pages wait for the user's word in the reload message.
    [[nodiscard]] bool pages_wait_for_reload() const { return m_pages_wait_for_reload; }
    void set_pages_wait_for_reload(bool waiting) { m_pages_wait_for_reload = waiting; }

    // Claims `ack_path` for completion: true once for each ACK path that take_all handed out.
    // release_ack_path gives it back after a failed write so the interface may try again.
    [[nodiscard]] bool claim_ack_path(std::string const& ack_path);
    void release_ack_path(std::string const& ack_path);

    // Records the request file `path` (made canonical) as dispatched; false when it was before.
    // Once the lock is poisoned nothing is claimed any more.
    [[nodiscard]] bool claim_request_file(std::filesystem::path const& path);

private:
    PoisonableMutex m_mutex;
    std::vector<AutomationRequest> m_requests;
    std::set<std::string> m_handed_out_acks;
    std::set<std::filesystem::path> m_dispatched_files;
    std::atomic<bool> m_pages_wait_for_reload { false };
};

// The handoff folder: "automation-requests/handoffs" in the cache folder. Creates nothing.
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
// controller and is acknowledged; any other request is queued (its tool told when it is held, see
// request_hold.h), "automation:request-available" is sent (to every window, when the window "main"
// exists), and the main window is shown unless the request is a pin. Returns
// false, doing nothing, when the queue is not registered or that file was dispatched before in
// this run. Any thread.
bool dispatch_automation_request(App&, AutomationRequest, std::filesystem::path const& request_file);

// The pages start waiting for the user's word in the reload message (true) or are loaded again
// (false): the tools whose requests wait in the queue are told why they wait now. Any thread.
void note_pages_wait_for_reload(App&, bool waiting);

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
