/*
 * Checks that byte strings of several lengths, non-ASCII ones included, survive encoding and
 * decoding, and that wrong lengths, foreign symbols, misplaced padding and nonzero leftover bits
 * are refused.
 */
#include "core/base64.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

TEST(Base64, RoundTripsAndRefusesNonCanonicalText)
{
    for (std::string_view bytes : { "", "f", "fo", "foo", "foob", "/home/\xc3\xa9t\xc3\xa9/pics" }) {
        auto const decoded = base64_decode(base64_encode(bytes));
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, bytes);
    }
    EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
    for (std::string_view bad : { "Zm9vYg", "Zm9vYg=", "Zm9v\nYg==", "Zm9vYh==", "Zm=vYg==", "****", "Zg===" })
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

} // namespace
} // namespace lumvexa
