/*
 * Hashes a byte stream into 64 bits under a two-part key. Input gathers in a tail until eight
 * bytes form a block, which is mixed into four state words; finish() adds the tail and the length.
 * How the input is cut into update() calls does not change the result.
 */
#include "core/siphash.h"

#include <bit>

namespace lumvexa {

namespace {

void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
{
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

} // namespace

SipHash13::SipHash13(uint64_t key0, uint64_t key1)
    : m_v0(key0 ^ 0x736f6d6570736575ULL)
    , m_v1(key1 ^ 0x646f72616e646f6dULL)
    , m_v2(key0 ^ 0x6c7967656e657261ULL)
    , m_v3(key1 ^ 0x7465646279746573ULL)
{
}

void SipHash13::compress(uint64_t block)
{
    m_v3 ^= block;
    round(m_v0, m_v1, m_v2, m_v3);
    m_v0 ^= block;
}

// Between calls the tail holds the last m_length % 8 bytes. With 3 pending and 10 new bytes, 5
// complete a block and the other 5 become the new tail.
void SipHash13::update(std::span<uint8_t const> bytes)
{
    size_t at = 0;
    // Fill the pending block byte by byte, then take whole blocks.
    while (at < bytes.size() && (m_length % 8) != 0) {
        m_tail |= uint64_t(bytes[at++]) << (8 * (m_length % 8));
        if (++m_length % 8 == 0) {
            compress(m_tail);
            m_tail = 0;
        }
    }
    for (; at + 8 <= bytes.size(); at += 8, m_length += 8) {
        uint64_t block = 0;
        for (int i = 7; i >= 0; --i)
            block = (block << 8) | bytes[at + size_t(i)];
        compress(block);
    }
    for (; at < bytes.size(); ++at, ++m_length)
        m_tail |= uint64_t(bytes[at]) << (8 * (m_length % 8));
}

void SipHash13::update_u32_le(uint32_t value)
{
    uint8_t const bytes[] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    update(bytes);
}

void SipHash13::update_u64_le(uint64_t value)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    update(bytes);
}

uint64_t SipHash13::finish() const
{
    // Works on copies, so the hasher can take more input afterwards.
    uint64_t v0 = m_v0, v1 = m_v1, v2 = m_v2, v3 = m_v3;
    // The tail holds seven bytes at most, which leaves the top byte free for the length modulo
    // 256.
    uint64_t const last = m_tail | (m_length << 56);
    v3 ^= last;
    round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i)
        round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace lumvexa
