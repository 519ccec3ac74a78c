#pragma once

// Paths handed over from outside the application (launch arguments, a later launch) wait here until
// the interface takes them with `take_pending_external_open_paths`.

#include <mutex>
#include <string>
#include <vector>

namespace lumvexa {

struct App;

class PendingExternalOpenPaths {
public:
    // Appends a whole batch after the paths already queued.
    void append(std::vector<std::string> paths);
    // Takes every queued path, in arrival order; the queue is then empty.
    [[nodiscard]] std::vector<std::string> take();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

inline constexpr char const* EXTERNAL_OPEN_PATHS_AVAILABLE_EVENT = "external-open:paths-available";

// Queues `paths` as one batch, announces them to the interface (when the window "main" exists) and
// shows the main window. An empty list does nothing and answers false. Any thread.
bool emit_external_open_paths(App& app, PendingExternalOpenPaths& queue, std::vector<std::string> paths);

} // namespace lumvexa
