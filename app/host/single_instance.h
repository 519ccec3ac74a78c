#pragma once

// One running instance per cache folder: a Unix socket beside a lock file. A later start hands its
// argument list and working folder to the running instance and ends with status 0.

#include "core/result.h"

#include <filesystem>
#include <functional>
#include <memory>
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

    // Hands `arguments` over to the instance running for `folder` (answers nothing: this process
    // should end), or makes this process that instance. Fails when the socket cannot be set up.
    [[nodiscard]] static Result<std::unique_ptr<SingleInstance>> claim(fs::path const& folder,
        std::vector<std::string> const& arguments, std::string const& working_folder);

    ~SingleInstance();
    SingleInstance(SingleInstance const&) = delete;
    SingleInstance& operator=(SingleInstance const&) = delete;

    // Starts the listener thread; it runs `handler` for each later start, one at a time. The
    // destructor stops it.
    void serve(Handler handler);

private:
    explicit SingleInstance(int listener);
    void listen_loop(Handler const& handler) noexcept;

    int m_listener;
    std::thread m_thread;
};

} // namespace lumvexa::host
