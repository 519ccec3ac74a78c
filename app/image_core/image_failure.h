#pragma once

// Why a picture cannot be shown, and the one limit on its size. Every path that opens an image
// (thumbnails, previews, metadata, pins, the clipboard, comparisons) answers with these texts.

#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa::image_core {

// Pictures with more pixels than this are refused from their header, whatever asks for them.
inline constexpr uint64_t MAX_IMAGE_MEGAPIXELS = 256;
inline constexpr uint64_t MAX_IMAGE_PIXELS = MAX_IMAGE_MEGAPIXELS * 1'000'000;

// The texts of the failures in one language; the too-large one with the places {width}, {height}
// and {limit} (in megapixels).
struct ImageFailureTexts {
    std::string_view too_large;
    std::string_view not_readable;
    std::string_view damaged;
};

inline constexpr char const* NOT_READABLE_TEXT = "Cannot be read";
inline constexpr char const* DAMAGED_TEXT = "Cannot be decoded";
// The texts the program answers and logs with, and the interface's English.
inline constexpr ImageFailureTexts ENGLISH_FAILURE_TEXTS {
    .too_large = "{width} × {height} is larger than the {limit}-megapixel limit",
    .not_readable = NOT_READABLE_TEXT,
    .damaged = DAMAGED_TEXT,
};

struct ImageFailure {
    enum class Kind : uint8_t {
        // The header declares more than MAX_IMAGE_PIXELS pixels.
        TooLarge,
        // The file cannot be opened or read (permissions, a vanished file, an I/O error).
        NotReadable,
        // The content is no image a decoder reads, or its data is broken.
        Damaged,
    };

    Kind kind { Kind::Damaged };
    // The size the header declares, for TooLarge.
    uint64_t width { 0 };
    uint64_t height { 0 };

    // "20000 × 20000 is larger than the 256-megapixel limit", "Cannot be read", "Cannot be decoded";
    // or the same in the language of `texts`.
    [[nodiscard]] std::string text(ImageFailureTexts const& texts = ENGLISH_FAILURE_TEXTS) const;
    [[nodiscard]] Error as_error() const { return error(text()); }
    // "too_large", "not_readable" or "damaged": the word the interface reads.
    [[nodiscard]] char const* kind_word() const;
    bool operator==(ImageFailure const&) const = default;
};

// The failure of a `width` × `height` image when it is over the limit; nothing when within it.
[[nodiscard]] std::optional<ImageFailure> over_pixel_limit(uint64_t width, uint64_t height);

// Fails with the too-large text when `width` × `height` is over the limit.
[[nodiscard]] Result<void> check_pixel_limit(uint64_t width, uint64_t height);

} // namespace lumvexa::image_core
