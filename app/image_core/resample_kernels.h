#pragma once

// The passes behind resample.h, in a plain and a vectorised form that give identical bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumvexa::image_core::kernels {

inline constexpr int PRECISION_BITS = 22;

// Fixed-point weights of one direction: output i reads `count[i]` input pixels from `first[i]`,
// with weights[i * taps ...].
struct Weights {
    int taps { 0 };
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> weights;
};

[[nodiscard]] Weights compute_weights(uint32_t in_size, double in_start, double in_end, uint32_t out_size);

// One row: in has in_width × 4 bytes, out gets weights.first.size() × 4 bytes.
void horizontal_reference(uint8_t const* in, uint8_t* out, Weights const&);
void horizontal_avx2(uint8_t const* in, uint8_t* out, Weights const&);

// One output row from `count` input rows starting at `rows` (spaced `stride` bytes), `bytes` wide.
void vertical_reference(uint8_t const* rows, size_t stride, uint8_t* out, size_t bytes, int32_t const* weights, int count);
void vertical_avx2(uint8_t const* rows, size_t stride, uint8_t* out, size_t bytes, int32_t const* weights, int count);

[[nodiscard]] bool avx2_available();

} // namespace lumvexa::image_core::kernels
