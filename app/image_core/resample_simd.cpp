// The vectorised passes of the resampler: the same integer sums as the reference passes in
// resample.cpp, eight 32-bit lanes at a time, so both give identical bytes.

#include "image_core/resample_kernels.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumvexa::image_core::kernels {

#if defined(__x86_64__)

bool avx2_available()
{
    // Asked once, on the first call; initialisation of a local static is thread-safe.
    static bool const available = __builtin_cpu_supports("avx2");
    return available;
}

namespace {

// Loads exactly one pixel. An eight-byte load could run past the end of the row at its last pixel;
// memcpy also needs no alignment.
__attribute__((target("avx2"))) inline __m128i load4(uint8_t const* p)
{
    int32_t value;
    std::memcpy(&value, p, 4);
    return _mm_cvtsi32_si128(value);
}

} // namespace

// Compiled for AVX2 whatever the build's flags, so call it only after avx2_available() has
// returned true. Integer sums don't depend on the order of adding, which is why pairing the pixels
// still gives the reference's bytes.
__attribute__((target("avx2"))) void horizontal_avx2(uint8_t const* in, uint8_t* out, Weights const& weights)
{
    size_t const out_width = weights.first.size();
    for (size_t i = 0; i < out_width; ++i) {
        int32_t const* k = &weights.weights[i * weights.taps];
        uint8_t const* pixel = in + size_t(weights.first[i]) * 4;
        int const count = weights.count[i];
        // Two source pixels per step: lanes 0-3 take pixel x, lanes 4-7 pixel x + 1.
        __m256i wide = _mm256_setzero_si256();
        int x = 0;
        // Each step loads 8 bytes, two whole pixels, so the condition keeps the load inside the
        // window.
        for (; x + 1 < count; x += 2) {
            __m256i const pixels = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(pixel + x * 4)));
            __m256i const factors = _mm256_set_m128i(_mm_set1_epi32(k[x + 1]), _mm_set1_epi32(k[x]));
            wide = _mm256_add_epi32(wide, _mm256_mullo_epi32(pixels, factors));
        }
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
        // The rounding half goes in after the two halves are folded together; put into `wide` it
        // would count twice.
        sum = _mm_add_epi32(sum, _mm_set1_epi32(1 << (PRECISION_BITS - 1)));
        if (x < count)
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(_mm_cvtepu8_epi32(load4(pixel + x * 4)), _mm_set1_epi32(k[x])));
        sum = _mm_srai_epi32(sum, PRECISION_BITS);
        // The saturating packs do the work of clamp_to_u8, holding each channel to 0 to 255.
        sum = _mm_packus_epi16(_mm_packs_epi32(sum, sum), sum);
        int32_t const packed = _mm_cvtsi128_si32(sum);
        std::memcpy(out + i * 4, &packed, 4);
    }
}

// Sums 32 output bytes at a time in four registers of eight lanes, walking down the rows for each
// block. AVX2 must be present, as for horizontal_avx2.
__attribute__((target("avx2"))) void vertical_avx2(uint8_t const* rows, size_t stride, uint8_t* out, size_t bytes, int32_t const* weights, int count)
{
    __m256i const half = _mm256_set1_epi32(1 << (PRECISION_BITS - 1));
    // After the packs the 4-byte groups lie as a0, a1, a2, a3 low halves, then their high halves;
    // this order puts each low half beside its high half.
    __m256i const order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        __m256i a0 = half, a1 = half, a2 = half, a3 = half;
        for (int y = 0; y < count; ++y) {
            uint8_t const* row = rows + y * stride + i;
            __m256i const k = _mm256_set1_epi32(weights[y]);
            a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(row))), k));
            a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(row + 8))), k));
            a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(row + 16))), k));
            a3 = _mm256_add_epi32(a3, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(row + 24))), k));
        }
        a0 = _mm256_srai_epi32(a0, PRECISION_BITS);
        a1 = _mm256_srai_epi32(a1, PRECISION_BITS);
        a2 = _mm256_srai_epi32(a2, PRECISION_BITS);
        a3 = _mm256_srai_epi32(a3, PRECISION_BITS);
        // The packs work within 128-bit lanes; the permutation puts the bytes back in order.
        __m256i const packed = _mm256_packus_epi16(_mm256_packs_epi32(a0, a1), _mm256_packs_epi32(a2, a3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(packed, order));
    }
    // The reference finishes what is left under 32 bytes: a row of 11 pixels is 44 bytes, so 12 go
    // there.
    if (i < bytes)
        vertical_reference(rows + i, stride, out + i, bytes - i, weights, count);
}

#else

bool avx2_available()
{
    return false;
}

// resample_premultiplied names this function on every platform, so it needs a definition here too;
// it forwards to the reference.
void horizontal_avx2(uint8_t const* in, uint8_t* out, Weights const& weights)
{
    horizontal_reference(in, out, weights);
}

void vertical_avx2(uint8_t const* rows, size_t stride, uint8_t* out, size_t bytes, int32_t const* weights, int count)
{
    vertical_reference(rows, stride, out, bytes, weights, count);
}

#endif

} // namespace lumvexa::image_core::kernels
