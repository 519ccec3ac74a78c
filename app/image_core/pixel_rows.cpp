/*
 * Converts one row of a decoded image to 8-bit RGBA. read_rgba8_row picks the sample type from the
 * layout, expand_row spreads one to four channels over four, and the to_u8 overloads scale the
 * single samples.
 */
#include "image_core/pixel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumvexa::image_core {

namespace {

uint8_t to_u8(uint8_t value) { return value; }
// Adding 128, half of 257, rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives 255.
uint8_t to_u8(uint16_t value) { return uint8_t((uint32_t(value) + 128) / 257); }
uint8_t to_u8(float value)
{
    // Written as a negation so that NaN, which fails every comparison, becomes 0 as well.
    if (!(value > 0.0f))
        return 0;
    return value >= 1.0f ? 255 : uint8_t(std::lround(value * 255.0f));
}

template<typename Sample>
void expand_row(uint8_t const* row, uint32_t width, uint8_t channels, uint8_t* out)
{
    Sample samples[4];
    for (uint32_t x = 0; x < width; ++x, row += channels * sizeof(Sample), out += 4) {
        // Copied rather than read through a Sample pointer, since the row is a plain byte pointer.
        // `samples` has room for four channels at most.
        std::memcpy(samples, row, channels * sizeof(Sample));
        switch (channels) {
        case 1:
            out[0] = out[1] = out[2] = to_u8(samples[0]);
            out[3] = 255;
            break;
        case 2:
            out[0] = out[1] = out[2] = to_u8(samples[0]);
            out[3] = to_u8(samples[1]);
            break;
        case 3:
            out[0] = to_u8(samples[0]);
            out[1] = to_u8(samples[1]);
            out[2] = to_u8(samples[2]);
            out[3] = 255;
            break;
        default:
            out[0] = to_u8(samples[0]);
            out[1] = to_u8(samples[1]);
            out[2] = to_u8(samples[2]);
            out[3] = to_u8(samples[3]);
            break;
        }
    }
}

} // namespace

void read_rgba8_row(DecodedImage const& image, uint32_t y, uint8_t* out, Alpha alpha)
{
    uint8_t const* row = image.row(y);
    auto const channels = image.layout.channels;
    if (image.layout.depth == SampleDepth::U8 && channels == 4)
        std::memcpy(out, row, size_t(image.width) * 4);
    else if (image.layout.depth == SampleDepth::U8)
        expand_row<uint8_t>(row, image.width, channels, out);
    else if (image.layout.depth == SampleDepth::U16)
        expand_row<uint16_t>(row, image.width, channels, out);
    else
        expand_row<float>(row, image.width, channels, out);
    // One- and three-channel rows already got 255 when they were expanded.
    if (alpha == Alpha::Opaque && (channels == 2 || channels == 4)) {
        for (uint32_t x = 0; x < image.width; ++x)
            out[x * 4 + 3] = 255;
    }
}

} // namespace lumvexa::image_core
