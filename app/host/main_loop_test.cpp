#include "host/main_loop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <optional>
#include <thread>

namespace lumvexa::host {
namespace {

// A thread waiting for the main thread must not outlive the main loop: the main thread may be
// about to join it.
TEST(MainLoop, NoThreadWaitsForALoopThatHasEnded)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    MainLoop::adopt_current_thread();

    bool ran_while_running = false;
    std::optional<bool> answered_while_running;
    std::optional<bool> answered_as_it_ends;
    bool ran_after_the_end = false;
    std::thread waiting;
    std::thread waiting_as_it_ends;
    MainLoop::post([&] {
        waiting = std::thread([&] {
            answered_while_running = MainLoop::run_and_wait([&] { ran_while_running = true; });
            MainLoop::post([&] {
                gtk_main_quit();
                // Its job is posted as the loop ends, or after: the loop never gets to it.
                waiting_as_it_ends = std::thread([&] {
                    answered_as_it_ends = MainLoop::run_and_wait([&] { ran_after_the_end = true; });
                });
            });
        });
    });
    EXPECT_EQ(MainLoop::run(), 0);
    waiting.join();
    waiting_as_it_ends.join();
    EXPECT_EQ(answered_while_running, true);
    EXPECT_TRUE(ran_while_running);
    EXPECT_EQ(answered_as_it_ends, false);

    // A job given up on never runs, even when the loop is iterated again.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(ran_after_the_end);

    // Once the loop has ended, a call fails at once.
    std::optional<bool> answered_after;
    std::thread([&] { answered_after = MainLoop::run_and_wait([] {}); }).join();
    EXPECT_EQ(answered_after, false);
}

} // namespace
} // namespace lumvexa::host
