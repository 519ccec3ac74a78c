/*
 * Checks that an exception thrown inside the lock reaches the caller, and that it bars later work
 * from `locked` but not from `locked_even_if_poisoned`.
 */
#include "core/poisonable_mutex.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace lumvexa {
namespace {

TEST(PoisonableMutex, RefusesEveryHolderAfterOneFailed)
{
    PoisonableMutex lock;
    EXPECT_EQ(lock.locked([] { return Result<int>(1); }).value(), 1);
    EXPECT_THROW(lock.locked([]() -> Result<int> { throw std::runtime_error("unforeseen"); }), std::runtime_error);
    bool ran = false;
    auto const refused = lock.locked([&] {
        ran = true;
        return Result<int>(2);
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "poisoned lock: another task failed inside");
    // The refusal alone would not show that the work was skipped.
    EXPECT_FALSE(ran);
    EXPECT_EQ(lock.locked_even_if_poisoned([] { return 3; }), 3);
}

} // namespace
} // namespace lumvexa
