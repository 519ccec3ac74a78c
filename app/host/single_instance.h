#pragma once

// One running instance per cache folder: a Unix socket beside a lock file. A later start hands its
// argument list and working folder to the running instance and ends with status 0.

#include "core/result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumvexa::host {

namespace fs = std::filesystem;

// Where the socket of the instance owning `folder` lives: in `folder` when the path fits a Unix
// socket address (107 bytes), else in a short per-user folder under /tmp, named after `folder`.
[[nodiscard]] fs::path instance_socket_path(fs::path const& folder);

class SingleInstance {
public:
    using Handler = std::function<void(std::vector<std::string> arguments, std::string working_folder)>;

    // What became of a start.
    struct Claim {
        // This process is the instance; null when its launch went to the running one.
        std::unique_ptr<SingleInstance> instance {};
        // Handed over, and the running instance answered that it holds the launch; one that does
        // not answer in time may still take it later.
        bool confirmed { false };
    };

    // Hands `arguments` over to the instance running for `folder` (this process should then end),
    // or makes this process that instance. An instance that is ending closes the hand-over
    // unanswered: then the next instance, or none, is looked for again. Fails when the socket cannot
    // be set up, or when every instance reached was ending.
    [[nodiscard]] static Result<Claim> claim(fs::path const& folder, std::vector<std::string> const& arguments,
        std::string const& working_folder);

    // Stops taking later starts and joins the listener thread: never destroy it on a thread that
    // the handler may wait for.
    ~SingleInstance();
    SingleInstance(SingleInstance const&) = delete;
    SingleInstance& operator=(SingleInstance const&) = delete;

    // Starts the listener thread; it runs `handler` for each later start, one at a time.
    void serve(Handler handler);

    // Takes no later start from now on: new ones find no running instance, and those connected
    // but not yet answered are closed unanswered, so their claim looks again. A start answered
    // before still has its handler run. The listener thread ends once its handler returns. Any
    // thread.
    void stop_accepting();

private:
    explicit SingleInstance(int listener);
    void listen_loop(Handler const& handler) noexcept;

    // Guards m_stopping and the listener's answers: no start is answered once stop_accepting
    // returned.
    std::mutex m_mutex;
    bool m_stopping { false };
    // The listening socket; -1 once the listener thread closed it.
    int m_listener;
    std::thread m_thread;
};

} // namespace lumvexa::host
