#include "core/thread_pool.h"

#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace lumvexa {
namespace {

TEST(ThreadPool, StartsWorkersOnlyAsJobsNeedThem)
{
    ThreadPool pool(3);
    EXPECT_EQ(pool.started_threads(), 0u);

    // One job at a time: the first worker serves them all.
    for (int i = 0; i < 3; ++i) {
        std::latch done(1);
        pool.post([&] { done.count_down(); });
        done.wait();
        // The worker counts itself idle just after the job: the next job must find it so.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(pool.started_threads(), 1u);

    // Five jobs that wait for each other in threes: three workers run at once, never more.
    std::latch together(3);
    std::latch finished(5);
    for (int i = 0; i < 5; ++i) {
        pool.post([&, i] {
            if (i < 3)
                together.arrive_and_wait();
            finished.count_down();
        });
    }
    finished.wait();
    EXPECT_EQ(pool.started_threads(), 3u);
}

} // namespace
} // namespace lumvexa
