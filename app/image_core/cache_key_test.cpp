#include "image_core/cache_key.h"

#include <gtest/gtest.h>

namespace lumvexa::image_core {
namespace {

TEST(CacheKey, MatchesTheKnownVectors)
{
    EXPECT_EQ(compute_cache_key({ "abc" }), "fc17bb83ee075471");
    EXPECT_EQ(compute_cache_key({ "pair", "a", "b", "rms-fir-bilinear-v1" }), "5a6e30e6eb17550b");
    // Every part ends with a zero byte, so the split between parts counts.
    EXPECT_NE(compute_cache_key({ "ab", "c" }), compute_cache_key({ "a", "bc" }));
    EXPECT_EQ(compute_cache_key({}).size(), 16u);
}

} // namespace
} // namespace lumvexa::image_core
