#pragma once

// SipHash-1-3: one compression round per 8-byte block, three finalisation rounds, 64-bit result.
// A fast keyed hash for telling contents apart in memory; not for anything stored or secret.

#include <cstdint>
#include <span>

namespace lumvexa {

class SipHash13 {
public:
    SipHash13(uint64_t key0, uint64_t key1);

    void update(std::span<uint8_t const> bytes);
    void update_u32_le(uint32_t value);
    void update_u64_le(uint64_t value);
    [[nodiscard]] uint64_t finish() const;

private:
    void compress(uint64_t block);

    uint64_t m_v0, m_v1, m_v2, m_v3;
    uint64_t m_tail { 0 }; // the bytes not yet compressed, little-endian
    uint64_t m_length { 0 };
};

} // namespace lumvexa
