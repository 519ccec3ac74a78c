#pragma once

// Convolution resampling of 8-bit RGBA with the triangle (bilinear) filter over a fractional source
// rectangle. The filter's support widens with the reduction factor, so shrinking averages every
// source pixel it covers. Separable: a horizontal pass over the rows the vertical pass needs, then
// the vertical pass; each pass rounds to 8 bits with 22-bit fixed-point weights. Colour is
// resampled premultiplied by alpha, so transparent pixels lend no colour to their neighbours.
//
// Written here because no packaged library gives this exact contract (libvips' reduce kernels
// differ in their weights and crop handling).

#include <cstdint>
#include <functional>
#include <vector>

namespace lumvexa::image_core {

// A source rectangle in pixels; fractions allowed. Must lie within the source.
struct CropBox {
    double left { 0 };
    double top { 0 };
    double right { 0 };
    double bottom { 0 };
};

// Fills `out` (source width × 4 bytes) with source row `y` as 8-bit RGBA.
using RowReader = std::function<void(uint32_t y, uint8_t* out)>;

enum class ResamplePath {
    Reference, // plain loops, kept as the definition
    Fast,      // vectorised (AVX2) where the processor has it, else the reference
};

struct ResampleSource {
    uint32_t width { 0 };
    uint32_t height { 0 };
    RowReader read_row; // rows with straight (not premultiplied) alpha
};

// Resamples `box` of the source to `out_width` × `out_height` RGBA pixels (straight alpha), exactly
// out_width × out_height × 4 bytes. Sizes of 0 give an empty buffer. Any thread. With `bands` above
// 1 each pass is split into that many bands of rows worked on at the same time (the same bytes
// come out), and the source's rows are read from several threads at once.
[[nodiscard]] std::vector<uint8_t> resample_rgba(ResampleSource const&, CropBox, uint32_t out_width, uint32_t out_height,
    ResamplePath = ResamplePath::Fast, unsigned bands = 1);

// The same on premultiplied rows, answering premultiplied pixels.
[[nodiscard]] std::vector<uint8_t> resample_premultiplied(ResampleSource const&, CropBox, uint32_t out_width, uint32_t out_height,
    ResamplePath = ResamplePath::Fast, unsigned bands = 1);

// Colour × alpha ÷ 255, rounded.
void premultiply(uint8_t* rgba, size_t pixels);
// Colour × 255 ÷ alpha, rounded and clamped; fully transparent pixels become 0, 0, 0, 0.
void unpremultiply(uint8_t* rgba, size_t pixels);

// Whether ResamplePath::Fast runs vectorised code on this processor.
[[nodiscard]] bool fast_resample_available();

} // namespace lumvexa::image_core
