/*
 * Passes batches of outside paths to the interface through a mutex-guarded queue, with an event
 * that only says there is something to take.
 */
#include "commands/external_input/external_open.h"

#include "command_interface/app.h"
#include "command_interface/events.h"
#include "command_interface/window_control.h"

namespace lumvexa {

void PendingExternalOpenPaths::append(std::vector<std::string> paths)
{
    std::lock_guard const lock(m_mutex);
    m_paths.insert(m_paths.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
}

std::vector<std::string> PendingExternalOpenPaths::take()
{
    std::lock_guard const lock(m_mutex);
    // Read and emptied under one lock, so no path is lost or taken twice.
    return std::exchange(m_paths, {});
}

bool emit_external_open_paths(App& app, PendingExternalOpenPaths& queue, std::vector<std::string> paths)
{
    if (paths.empty())
        return false;
    // Queued before the event, so a listener that takes at once finds the batch.
    queue.append(std::move(paths));
    if (app.windows && app.events && app.windows->window_exists(MAIN_WINDOW_LABEL))
        app.events->emit_all(EXTERNAL_OPEN_PATHS_AVAILABLE_EVENT, nullptr);
    show_main_window(app);
    return true;
}

} // namespace lumvexa
