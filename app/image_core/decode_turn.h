#pragma once

// Large images decode one at a time in the process. While it decodes, one can take hundreds of
// megabytes (GIF and lossless WebP frames are held whole, a turned picture is decoded into memory):
// side by side, the thumbnails, copies and metadata of a folder of them would add up to gigabytes.

#include <cstdint>

namespace lumvexa::image_core {

// Images of more pixels than this wait for their turn; smaller ones decode at once.
inline constexpr uint64_t LARGE_DECODE_PIXELS = 40'000'000;

enum class DecodeUrgency {
    // A picture a view waits for: it goes before the background work waiting then.
    Shown,
    // Thumbnails, metadata, comparisons.
    Background,
};

// The turn of one large decode, held until the object is gone. Any thread; a thread never holds
// two turns.
class DecodeTurn {
public:
    DecodeTurn() = default;
    // Waits for the turn when `pixels` is above LARGE_DECODE_PIXELS; holds none otherwise.
    [[nodiscard]] static DecodeTurn wait(uint64_t pixels, DecodeUrgency);

    DecodeTurn(DecodeTurn&& other) noexcept;
    DecodeTurn& operator=(DecodeTurn&& other) noexcept;
    ~DecodeTurn();

    [[nodiscard]] bool held() const { return m_held; }

private:
    explicit DecodeTurn(bool held)
        : m_held(held)
    {
    }
    void release();

    bool m_held { false };
};

} // namespace lumvexa::image_core
