#pragma once

// The one identity of an image file throughout the application (the content signature) and the
// short time label shown beside files. Metadata reads only; any thread.

#include "commands/scanner/image_file.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace lumvexa {

namespace fs = std::filesystem;

// "Unknown" without a time; "今天 HH:MM" when the time falls on today's local date; else the local
// "YYYY-MM-DD HH:MM:SS".
[[nodiscard]] std::string format_time_label(std::optional<struct timespec> time);

// Nanoseconds since 1970 as decimal digits; "0" for a time before 1970.
[[nodiscard]] std::string unix_nanos_text(struct timespec time);

// The canonical absolute path a symbolic link leads to, every link resolved, as UTF-8 (invalid
// sequences replaced); nothing when it cannot be resolved.
[[nodiscard]] std::optional<std::string> canonical_link_target(fs::path const& link);

// "file-id-v2:PATH:TARGET:SIZE:MTIME_NS:LINK_MTIME_NS:IS_LINK" of an accepted image file: TARGET the
// canonical link target (empty for no link), LINK_MTIME_NS the link's own time (0 for no link).
[[nodiscard]] std::string build_file_signature(fs::path const& path, ImageFileProbe const& probe);

// The signature of any path: build_file_signature for a supported image file, else
// "file-id-v2:PATH:SIZE:MTIME_NS" when the path's metadata can be read, else the path itself.
// Never fails.
[[nodiscard]] std::string compute_file_signature(fs::path const& path);

} // namespace lumvexa
