#pragma once

// One comparison of image A with image B: signatures, the three cache levels, decoding, the common
// size, the RMS of the colour channels and the similarity, with cancellation checkpoints between
// the expensive steps.

#include "commands/compare_pipeline/compare_engine.h"
#include "core/json.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

inline constexpr char const* COMPARE_ALGORITHM = "rms-fir-bilinear-v1";
inline constexpr char const* COMPARE_CANCELLED = "cancelled";
inline constexpr char const* IMAGES_CANNOT_BE_NORMALIZED = "Images cannot be normalized";
inline constexpr uint32_t COMPARE_MAX_SIDE = 1600;
// Far above any real metrics record; a larger file counts as no cache.
inline constexpr size_t METRICS_FILE_MAX_BYTES = size_t(64) << 10;

// The figures of a pair. Both pictures are compared as shown, turned as their EXIF orientation
// says, and their sizes are the shown ones.
struct CompareResult {
    double similarity { 0 };
    double rms { 1 };
    uint32_t width_a { 0 };
    uint32_t height_a { 0 };
    uint32_t width_b { 0 };
    uint32_t height_b { 0 };
    uint32_t norm_width { 0 };
    uint32_t norm_height { 0 };
};

struct CompareProfile {
    bool decoded_cache_hit_a { false };
    bool decoded_cache_hit_b { false };
    bool normalized_cache_hit { false };
    bool metrics_cache_hit { false };
    uint64_t decode_ms { 0 };
    uint64_t normalize_ms { 0 };
    uint64_t rms_ms { 0 };
    uint64_t total_ms { 0 };
};

struct PreparedComparePair {
    uint64_t job_id { 0 };
    std::string pair_key;
    CompareResult metrics;
    CompareProfile profile;
};

[[nodiscard]] Json to_json(CompareResult const&);
[[nodiscard]] Json to_json(PreparedComparePair const&);

struct Size {
    uint32_t width { 0 };
    uint32_t height { 0 };
    bool operator==(Size const&) const = default;
};

// The size both images are compared at: the smaller image's (A's on a tie), its longer side
// brought down to 1600. Nothing when either image has no pixels.
[[nodiscard]] std::optional<Size> common_compare_size(Size a, Size b);

// `image` as 8-bit RGBA at exactly `size`: cropped centrally to the target's aspect ratio in
// fractional pixels, then resampled.
[[nodiscard]] std::vector<uint8_t> resize_to_rgba(image_core::DecodedImage const& image, Size size);

struct RmsSimilarity {
    double rms;
    double similarity;
};

// RMS of the R, G and B differences over every s-th pixel of every s-th row (s chosen to sample at
// least about 180,000 pixels), divided by 255; similarity = max(0, 1 - rms).
[[nodiscard]] RmsSimilarity rms_similarity(NormalizedPair const&);

// <cache>/compare/metrics/<key>.json.
[[nodiscard]] fs::path metrics_cache_path(std::string const& metrics_key);

// The stored result when `text` is a valid metrics file for these signatures and this algorithm.
[[nodiscard]] std::optional<CompareResult> read_cached_metrics(std::string_view text, std::string const& signature_a,
    std::string const& signature_b);
[[nodiscard]] std::string serialize_cached_metrics(std::string const& signature_a, std::string const& signature_b, CompareResult const&,
    uint64_t created_at_ms);

// Whether LUMVEXA_PROFILE_COMPARE is "1" or "true" in any letter case; read at every call.
[[nodiscard]] bool compare_profile_enabled();

// Runs job `job_id` for A and B. Fails with "cancelled", "Images cannot be normalized", or the text
// of an open or decode failure. Any thread; decodes A and B at the same time when both miss.
[[nodiscard]] Result<PreparedComparePair> run_compare_job(CompareEngine&, fs::path const& path_a, fs::path const& path_b, uint64_t job_id);

} // namespace lumvexa
