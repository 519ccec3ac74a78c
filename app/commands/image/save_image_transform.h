#pragma once

// Rotating and mirroring an image file in place.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumvexa {

namespace fs = std::filesystem;

inline constexpr int SAVED_JPEG_QUALITY = 92;

// The answer when the file is no longer the one the caller showed.
inline constexpr char const* FILE_CHANGED_SINCE_SHOWN = "The file changed on disk since it was shown; it was not saved";

struct SaveTransformRequest {
    fs::path path;
    int32_t rotation_degrees { 0 }; // clockwise, any multiple of 90
    bool flip_horizontal { false };
    bool flip_vertical { false };
    bool confirm_symlink_target { false };
    // The content signature of the file as the caller showed it; nothing to save whatever it holds.
    std::optional<std::string> expected_signature;
};

// Rewrites the image, rotated clockwise and then mirrored, over its file (a symbolic link's
// target once confirmed; the link stays). The file's EXIF orientation is applied first, so what
// the viewer showed is what gets turned; the saved file keeps the colour profile, EXIF and XMP
// where its format holds them, with orientation 1 and no EXIF thumbnail (encode_image). A file
// whose content signature is no longer the expected one is refused before it is read. Images of
// several frames or pages are refused rather than cut to their first frame. The new file keeps
// the old one's permission bits. The identity transform touches nothing. A save also removes what
// saves into the same folder left when they were killed before their rename: their abandoned
// temporary files beside pictures.
[[nodiscard]] Result<void> save_image_transform(SaveTransformRequest const&);

} // namespace lumvexa
