#pragma once

// The GTK main loop: the one owner of every GTK, GDK, WebKit and JavaScriptCore object. Other
// threads reach it only through `post`.

#include <chrono>
#include <functional>

namespace lumvexa::host {

// Why a call that needs the main loop failed once it had ended.
inline constexpr char MAIN_LOOP_ENDED[] = "the application is ending";

class MainLoop {
public:
    // Records the calling thread as the main thread. Call once, before anything else here.
    static void adopt_current_thread();
    [[nodiscard]] static bool is_main_thread();

    // Runs `job` on the main thread after the current iteration, in the order posted. Any thread.
    static void post(std::function<void()> job);
    // Runs `job` on the main thread once nothing else waits there: after the events, posted jobs and
    // redraws at hand, such as showing the first window. Any thread.
    static void post_when_idle(std::function<void()> job);
    // Runs `job` on the main thread once `delay` has passed. Any thread.
    static void post_after(std::chrono::milliseconds delay, std::function<void()> job);
    // Runs `job` now when called on the main thread, else posts it.
    static void run_on_main(std::function<void()> job);
    // Runs `job` on the main thread and waits for it; true once it ran. From another thread, false at
    // once when the loop has ended, and as soon as it ends before it got to `job`, which then never
    // runs. Any thread.
    static bool run_and_wait(std::function<void()> const& job);

    // Runs the loop until `quit`; returns the status given to `quit`. From its return on, other
    // threads no longer wait for the main thread (run_and_wait).
    static int run();
    static void quit(int status);
};

} // namespace lumvexa::host
