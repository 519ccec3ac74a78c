#pragma once

// The main thread as command bodies see it: the one thread that may touch the desktop. The host
// implements it over the GTK main loop; tests run the jobs at once.

#include <chrono>
#include <functional>

namespace lumvexa {

class MainThread {
public:
    virtual ~MainThread() = default;

    // Runs `job` on the main thread, after the current main-loop iteration. Any thread.
    virtual void post(std::function<void()> job) = 0;
    // Runs `job` on the main thread once `delay` has passed. Any thread.
    virtual void post_after(std::chrono::milliseconds delay, std::function<void()> job) = 0;
};

} // namespace lumvexa
