#pragma once

// Rotating and mirroring an image file in place.

#include "core/result.h"

#include <cstdint>
#include <filesystem>

namespace lumvexa {

namespace fs = std::filesystem;

inline constexpr int SAVED_JPEG_QUALITY = 92;

struct SaveTransformRequest {
    fs::path path;
    int32_t rotation_degrees { 0 }; // clockwise, any multiple of 90
    bool flip_horizontal { false };
    bool flip_vertical { false };
    bool confirm_symlink_target { false };
};

// Rewrites the image, rotated clockwise and then mirrored, over its file (a symbolic link's
// target once confirmed; the link stays). The file's EXIF orientation is applied first, so what
// the viewer showed is what gets turned, and the saved file carries no metadata (orientation 1).
// Images of several frames or pages are refused rather than cut to their first frame. The new
// file keeps the old one's permission bits. The identity transform touches nothing. A save also
// removes what saves into the same folder left when they were killed before their rename: their
// abandoned temporary files beside pictures.
[[nodiscard]] Result<void> save_image_transform(SaveTransformRequest const&);

} // namespace lumvexa
