/*
 * Checks the hasher against fixed results, with input given whole, in pieces and as integers. The
 * integer test feeds the same bytes as one row of the table, so both must reach the same hash.
 */
#include "core/siphash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumvexa {
namespace {

// Reads two digits per byte; an odd last digit is dropped, and std::stoi throws if a pair does not
// start with a hex digit.
std::vector<uint8_t> from_hex(std::string_view hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

TEST(SipHash13, ZeroKeyVectors)
{
    // Computed by an independent SipHash-1-3 implementation with both keys zero.
    struct Case {
        char const* input_hex;
        uint64_t hash;
    };
    // The inputs are 1, 8, 17, 24 and 64 bytes long, so they end both inside a block and exactly
    // on its edge.
    Case const cases[] = {
        { "61", 0x407448d2b89b1813 },
        { "6162636465666768", 0x3f7b849c0b8e35ea },
        { "6162636465666768696a6b6c6d6e6f7071", 0x61c47e6da27eaccc },
        { "020000000100000008000000000000000001020304050607", 0x38190a95f3aa4d20 },
        { "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
          "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f",
            0x75e05fd5bbc870c6 },
    };
    for (auto const& c : cases) {
        auto const bytes = from_hex(c.input_hex);
        SipHash13 whole(0, 0);
        whole.update(bytes);
        EXPECT_EQ(whole.finish(), c.hash) << c.input_hex;
        // Fed in uneven pieces, the hash is the same.
        SipHash13 pieces(0, 0);
        // The steps run 1, 3, 5, 2, 4, 6, 3 and so on, so pieces straddle block edges. The 8-byte
        // input is cut into 1, 3 and 4, the last one shortened by std::min.
        for (size_t at = 0, step = 1; at < bytes.size(); at += step, step = step % 5 + 2)
            pieces.update(std::span(bytes).subspan(at, std::min(step, bytes.size() - at)));
        EXPECT_EQ(pieces.finish(), c.hash) << c.input_hex;
    }
}

TEST(SipHash13, LittleEndianIntegers)
{
    SipHash13 integers(0, 0);
    integers.update_u32_le(2);
    integers.update_u32_le(1);
    integers.update_u64_le(8);
    integers.update(from_hex("0001020304050607"));
    EXPECT_EQ(integers.finish(), 0x38190a95f3aa4d20u);
}

} // namespace
} // namespace lumvexa
