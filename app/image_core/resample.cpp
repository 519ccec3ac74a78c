/*
 * Resizes a crop of an RGBA image in two passes driven by weight tables. compute_weights turns the
 * ratio and crop of one direction into integer weights; resample_premultiplied builds a table per
 * direction, fills a middle buffer with the needed source rows resampled across, then combines
 * those rows downwards into the output. Bands of a pass share the tables and write separate rows,
 * and the first pass is joined before the second reads the middle buffer. resample_rgba wraps
 * this, premultiplying each row as it is read and dividing alpha out at the end.
 */
#include "image_core/resample.h"

#include "core/huge_pages.h"
#include "image_core/resample_kernels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace lumvexa::image_core {

namespace kernels {

namespace {

double triangle(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

int32_t clamp_to_u8(int32_t sum)
{
    return std::clamp(sum >> PRECISION_BITS, 0, 255);
}

} // namespace

// Maps each output pixel's centre back into the source and weighs the pixels around it by
// distance. Two pixels to one: scale 2, support 2, centre 1, so first is 0 and count 2; both
// pixels lie 0.5 from the centre, get 0.75 and normalise to a half, stored as 2097152.
Weights compute_weights(uint32_t in_size, double in_start, double in_end, uint32_t out_size)
{
    double const scale = (in_end - in_start) / out_size;
    // Enlarging keeps the filter one source pixel wide to each side; a narrower one could miss
    // every pixel centre.
    double const filter_scale = std::max(scale, 1.0);
    double const support = 1.0 * filter_scale;
    Weights result;
    // Room for the widest window, as every output has a slot of the same size. 37 pixels to 11
    // gives support 3.36 and 9 taps; slots past count stay 0.
    result.taps = int(std::ceil(support)) * 2 + 1;
    result.first.resize(out_size);
    result.count.resize(out_size);
    result.weights.assign(size_t(out_size) * result.taps, 0);
    std::vector<double> k(result.taps);
    for (uint32_t i = 0; i < out_size; ++i) {
        double const center = in_start + (i + 0.5) * scale;
        // Truncation toward zero, then clamping, as the weights were defined.
        int const first = std::max(int(center - support + 0.5), 0);
        int const count = std::min(int(center + support + 0.5), int(in_size)) - first;
        double sum = 0;
        for (int x = 0; x < count; ++x) {
            k[x] = triangle((x + first - center + 0.5) / filter_scale);
            sum += k[x];
        }
        int32_t* weights = &result.weights[size_t(i) * result.taps];
        for (int x = 0; x < count; ++x) {
            // Dividing by the sum makes the weights add up to about 1 even where the window is cut
            // at an edge, so borders don't darken. The test avoids dividing by zero.
            double const w = sum != 0.0 ? k[x] / sum : k[x];
            // Adding a half away from zero before the truncating cast rounds to the nearest
            // integer.
            weights[x] = int32_t(w < 0 ? -0.5 + w * (1 << PRECISION_BITS) : 0.5 + w * (1 << PRECISION_BITS));
        }
        result.first[i] = first;
        result.count[i] = std::max(count, 0);
    }
    return result;
}

void horizontal_reference(uint8_t const* in, uint8_t* out, Weights const& weights)
{
    size_t const out_width = weights.first.size();
    for (size_t i = 0; i < out_width; ++i) {
        int32_t const* k = &weights.weights[i * weights.taps];
        uint8_t const* pixel = in + size_t(weights.first[i]) * 4;
        for (int c = 0; c < 4; ++c) {
            // Starts at half a unit so that the shift rounds instead of truncating. With weights
            // adding up to about 2^22, the largest sum is near 255 × 2^22 + 2^21 = 1071644672,
            // which fits in 32 bits.
            int32_t sum = 1 << (PRECISION_BITS - 1);
            for (int x = 0; x < weights.count[i]; ++x)
                sum += pixel[x * 4 + c] * k[x];
            out[i * 4 + c] = uint8_t(clamp_to_u8(sum));
        }
    }
}

void vertical_reference(uint8_t const* rows, size_t stride, uint8_t* out, size_t bytes, int32_t const* weights, int count)
{
    for (size_t i = 0; i < bytes; ++i) {
        int32_t sum = 1 << (PRECISION_BITS - 1);
        for (int y = 0; y < count; ++y)
            sum += rows[y * stride + i] * weights[y];
        out[i] = uint8_t(clamp_to_u8(sum));
    }
}

} // namespace kernels

namespace {

// Runs `work(begin, end)` over [first, last) cut into up to `bands` equal parts: the first on the
// calling thread, the others on threads of their own.
template<typename Work>
void in_bands(unsigned bands, int first, int last, Work const& work)
{
    int const total = std::max(last - first, 0);
    // At least one band and no more than there are rows; an empty range still makes one call, with
    // begin equal to end.
    bands = std::clamp<unsigned>(bands, 1, std::max(total, 1));
    // Neighbouring bands share a bound, so no row is missed or done twice: 10 rows in 3 bands
    // split at 0, 3, 6 and 10. The product is taken in 64 bits so it can't overflow.
    auto const bound = [&](unsigned band) { return first + int(int64_t(total) * band / bands); };
    std::vector<std::thread> helpers;
    for (unsigned band = 1; band < bands; ++band)
        helpers.emplace_back([&, band] { work(bound(band), bound(band + 1)); });
    work(bound(0), bound(1));
    // The helpers use `work` and `bound` by reference, so they must end before this returns.
    for (auto& helper : helpers)
        helper.join();
}

} // namespace

std::vector<uint8_t> resample_premultiplied(ResampleSource const& source, CropBox box, uint32_t out_width, uint32_t out_height, ResamplePath path,
    unsigned bands)
{
    using namespace kernels;
    // Past this point the sizes are divisors and the weight tables are read with front() and
    // back(), so none may be 0.
    if (out_width == 0 || out_height == 0 || source.width == 0 || source.height == 0)
        return {};
    bool const fast = path == ResamplePath::Fast && avx2_available();
    auto* const horizontal = fast ? horizontal_avx2 : horizontal_reference;
    auto* const vertical = fast ? vertical_avx2 : vertical_reference;

    Weights const across = compute_weights(source.width, box.left, box.right, out_width);
    Weights const down = compute_weights(source.height, box.top, box.bottom, out_height);
    // With equal size and a full box the weights are 1 for the pixel itself and 0 for its
    // neighbour, so leaving the pass out changes no byte.
    bool const need_horizontal = out_width != source.width || box.left != 0 || box.right != out_width;

    // Only the rows the vertical pass reads are read and resampled across.
    int const first_row = down.first.front();
    // Windows move forward with the output row, so the first and last entries bound all rows read.
    int const end_row = std::max(first_row, down.first.back() + down.count.back());
    uint32_t const mid_width = need_horizontal ? out_width : source.width;
    size_t const mid_stride = size_t(mid_width) * 4;
    size_t const middle_bytes = size_t(end_row - first_row) * mid_stride;
    bool const need_vertical = out_height != source.height || box.top != 0 || box.bottom != out_height;
    // Without a vertical pass the first pass writes the answer itself; otherwise a scratch buffer,
    // left unfilled and on large pages, since it is written once before it is read.
    std::vector<uint8_t> direct;
    std::unique_ptr<uint8_t[]> scratch;
    uint8_t* middle;
    if (need_vertical) {
        scratch.reset(new uint8_t[middle_bytes]);
        advise_huge_pages(scratch.get(), middle_bytes);
        middle = scratch.get();
    } else {
        // Here the weights span row 0 up to the full height, so this is exactly the output's size.
        direct.resize(middle_bytes);
        middle = direct.data();
    }
    in_bands(bands, first_row, end_row, [&](int begin, int end) {
        // Each band has its own row buffer, since bands run at the same time.
        std::vector<uint8_t> row(need_horizontal ? size_t(source.width) * 4 : 0);
        for (int y = begin; y < end; ++y) {
            uint8_t* target = middle + size_t(y - first_row) * mid_stride;
            if (need_horizontal) {
                source.read_row(uint32_t(y), row.data());
                horizontal(row.data(), target, across);
            } else {
                source.read_row(uint32_t(y), target);
            }
        }
    });

    if (!need_vertical)
        return direct;

    std::vector<uint8_t> out(size_t(out_width) * out_height * 4);
    in_bands(bands, 0, int(out_height), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            // The middle buffer starts at first_row, so source row numbers are shifted by it.
            uint8_t const* rows = middle + size_t(down.first[y] - first_row) * mid_stride;
            // mid_stride is also the output's stride: without a horizontal pass the source width
            // equals out_width.
            vertical(rows, mid_stride, &out[size_t(y) * mid_stride], mid_stride, &down.weights[size_t(y) * down.taps], down.count[y]);
        }
    });
    return out;
}

std::vector<uint8_t> resample_rgba(ResampleSource const& source, CropBox box, uint32_t out_width, uint32_t out_height, ResamplePath path, unsigned bands)
{
    // Premultiplies in the buffer the row was just read into, so the source's own pixels are not
    // touched by this step.
    ResampleSource const premultiplied { source.width, source.height, [&](uint32_t y, uint8_t* out) {
                                            source.read_row(y, out);
                                            premultiply(out, source.width);
                                        } };
    auto out = resample_premultiplied(premultiplied, box, out_width, out_height, path, bands);
    unpremultiply(out.data(), out.size() / 4);
    return out;
}

void premultiply(uint8_t* rgba, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        uint32_t const alpha = rgba[3];
        if (alpha == 255)
            continue;
        for (int c = 0; c < 3; ++c) {
            // Divides by 255 with rounding, using shifts: 200 × 128 + 128 = 25728, plus its own
            // high part 100 is 25828, and the shift gives 100.
            uint32_t const product = rgba[c] * alpha + 128;
            rgba[c] = uint8_t((product + (product >> 8)) >> 8);
        }
    }
}

void unpremultiply(uint8_t* rgba, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        uint32_t const alpha = rgba[3];
        if (alpha == 255)
            continue;
        // Alpha 0 is handled apart as it can't be a divisor. The clamp matters where a colour
        // exceeds its alpha: 200 at alpha 100 would give 510.
        for (int c = 0; c < 3; ++c)
            rgba[c] = alpha == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (rgba[c] * 255 + alpha / 2) / alpha));
    }
}

bool fast_resample_available()
{
    return kernels::avx2_available();
}

} // namespace lumvexa::image_core
