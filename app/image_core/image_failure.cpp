#include "image_core/image_failure.h"

namespace lumvexa::image_core {

std::string ImageFailure::text() const
{
    switch (kind) {
    case Kind::TooLarge:
        return std::to_string(width) + " × " + std::to_string(height) + " is larger than the " + std::to_string(MAX_IMAGE_MEGAPIXELS)
            + "-megapixel limit";
    case Kind::NotReadable: return NOT_READABLE_TEXT;
    case Kind::Damaged: return DAMAGED_TEXT;
    }
    return DAMAGED_TEXT;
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
    return std::nullopt;
}

Result<void> check_pixel_limit(uint64_t width, uint64_t height)
{
    if (auto const failure = over_pixel_limit(width, height))
        return failure->as_error();
    return {};
}

} // namespace lumvexa::image_core
