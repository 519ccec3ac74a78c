/*
 * Words the refusal of an oversized clipboard image, giving its size in pixels and the limit on
 * each side.
 */
#include "command_interface/clipboard_service.h"

namespace lumvexa {

Error clipboard_image_too_large(uint64_t width, uint64_t height)
{
    auto const limit = std::to_string(CLIPBOARD_IMAGE_MAX_SIDE);
    return error("Clipboard image is too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels (at most " + limit
        + " x " + limit + ")");
}

} // namespace lumvexa
