/*
 * Checks the process-wide turn from both sides: six threads of mixed urgency compete for it while
 * counters record how many are inside, then one thread moves a turn between objects.
 */
#include "image_core/decode_turn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumvexa::image_core {
namespace {

TEST(DecodeTurn, LargeImagesDecodeOneAtATimeAndSmallOnesAtOnce)
{
    // The limit itself still counts as small.
    EXPECT_FALSE(DecodeTurn::wait(LARGE_DECODE_PIXELS, DecodeUrgency::Background).held());
    std::atomic<int> inside { 0 };
    std::atomic<int> most { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                auto const turn = DecodeTurn::wait(LARGE_DECODE_PIXELS + 1, t % 2 ? DecodeUrgency::Shown : DecodeUrgency::Background);
                EXPECT_TRUE(turn.held());
                int const now = ++inside;
                most = std::max(most.load(), now);
                // A small image never waits, even while a large one decodes.
                EXPECT_FALSE(DecodeTurn::wait(1000, DecodeUrgency::Background).held());
                // Leaves the count before `turn` is destroyed, so the next holder cannot see this
                // one still inside.
                --inside;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(most.load(), 1);
    // A moved turn is released once, by its last owner.
    auto first = DecodeTurn::wait(LARGE_DECODE_PIXELS + 1, DecodeUrgency::Shown);
    DecodeTurn second = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(second.held());
    // Assigning an empty turn releases the held one; otherwise the next wait would block this
    // thread forever.
    second = DecodeTurn();
    EXPECT_TRUE(DecodeTurn::wait(LARGE_DECODE_PIXELS + 1, DecodeUrgency::Background).held());
}

} // namespace
} // namespace lumvexa::image_core
