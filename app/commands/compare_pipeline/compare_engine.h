#pragma once

// The compare pipeline's shared state: the decoded-image and normalized-pair caches and the job
// generation through which newer jobs and cancellations stop older ones. One per application,
// created empty at start-up. Any thread.

#include "commands/compare_pipeline/byte_budget_cache.h"
#include "image_core/decoded_image.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumvexa {

inline constexpr uint64_t COMPARE_CACHE_BUDGET_BYTES = uint64_t(256) << 20;

// Both images at the common size as 8-bit RGBA, with the sizes they show at (turned upright).
struct NormalizedPair {
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::vector<uint8_t> a;
    std::vector<uint8_t> b;
    uint32_t source_width_a { 0 };
    uint32_t source_height_a { 0 };
    uint32_t source_width_b { 0 };
    uint32_t source_height_b { 0 };
};

class CompareEngine {
public:
    // Pictures as shown, turned upright, by the file's signature.
    ByteBudgetCache<image_core::DecodedImage> decoded { COMPARE_CACHE_BUDGET_BYTES };
    ByteBudgetCache<NormalizedPair> normalized { COMPARE_CACHE_BUDGET_BYTES };

    // Raises the generation to at least `value`; it never goes down.
    void raise_generation(uint64_t value)
    {
        uint64_t current = m_generation.load();
        while (current < value && !m_generation.compare_exchange_weak(current, value)) { }
    }

    [[nodiscard]] bool is_cancelled(uint64_t job_id) const { return m_generation.load() > job_id; }
    [[nodiscard]] uint64_t generation() const { return m_generation.load(); }

private:
    std::atomic<uint64_t> m_generation { 0 };
};

// The engine start-up registers in App::compare_engine.
[[nodiscard]] std::shared_ptr<CompareEngine> make_compare_engine();

} // namespace lumvexa
