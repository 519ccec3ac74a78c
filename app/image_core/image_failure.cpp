/*
 * Holds the one test of a picture's size and words the failures. check_pixel_limit only wraps
 * over_pixel_limit's answer, so both refuse the same sizes, and the width and height kept in the
 * failure are what text() later fills in.
 */
#include "image_core/image_failure.h"

#include "core/text.h"

namespace lumvexa::image_core {

std::string ImageFailure::text(ImageFailureTexts const& texts) const
{
    switch (kind) {
    case Kind::TooLarge:
        return fill_in(texts.too_large,
            { { "width", std::to_string(width) }, { "height", std::to_string(height) }, { "limit", std::to_string(MAX_IMAGE_MEGAPIXELS) } });
    case Kind::NotReadable: return std::string(texts.not_readable);
    // Leaves the switch for the shared return below, which also answers a kind outside the
    // enumerators.
    case Kind::Damaged: break;
    }
    return std::string(texts.damaged);
}

char const* ImageFailure::kind_word() const
{
    switch (kind) {
    case Kind::TooLarge: return "too_large";
    case Kind::NotReadable: return "not_readable";
    case Kind::Damaged: return "damaged";
    }
    return "damaged";
}

std::optional<ImageFailure> over_pixel_limit(uint64_t width, uint64_t height)
{
    // Either side alone over the limit also keeps the product from overflowing.
    if (width > MAX_IMAGE_PIXELS || height > MAX_IMAGE_PIXELS || width * height > MAX_IMAGE_PIXELS)
        return ImageFailure { ImageFailure::Kind::TooLarge, width, height };
    // The limit itself passes: 16000 × 16000 is exactly 256,000,000 pixels and gives no failure.
    return std::nullopt;
}

Result<void> check_pixel_limit(uint64_t width, uint64_t height)
{
    if (auto const failure = over_pixel_limit(width, height))
        return failure->as_error();
    return {};
}

} // namespace lumvexa::image_core
