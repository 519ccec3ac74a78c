#pragma once

// The displayable facts of one image file and the records the interface receives.

#include "core/json.h"
#include "image_core/image_failure.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumvexa {

namespace fs = std::filesystem;

struct ImageInfo {
    std::string path;        // as given, invalid UTF-8 replaced
    std::string filename;    // last component, or "unknown"
    std::string format;      // "PNG" ..., "Unknown" when unrecognised, empty when unreadable
    std::string color_space; // empty when the image does not decode
    std::string modified;
    std::string created;
    uint64_t file_size { 0 };
    uint32_t width { 0 }; // as shown: turned as the EXIF orientation says
    uint32_t height { 0 };
    // Why the picture cannot be shown; nothing when it decodes.
    std::optional<image_core::ImageFailure> failure;
};

// Reads the file's metadata (links followed) and the image's header, for its size and pixel layout;
// an image over the pixel limit is refused from its header. Its pixels are not decoded here: damaged
// pixel data is told once a decode of the file's version found it (the copy a view shows, the
// comparison, the check of a file handed to a web view), waiting for such a decode under way. An
// image that does not decode keeps 0 × 0, an empty colour space and the failure's reason. Nothing
// when the file's metadata cannot be read. Any thread.
[[nodiscard]] std::optional<ImageInfo> read_image_info(fs::path const& path);

// The ImageMetadata record of `info`, with identity fields from probing its path afresh. Its last key
// "failure" is null, or says why the picture cannot be shown: { "kind": "too_large" | "not_readable"
// | "damaged", "width", "height" (declared, for too_large), "limit_megapixels" }.
[[nodiscard]] Json build_image_metadata(ImageInfo info);

} // namespace lumvexa
