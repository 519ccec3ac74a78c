#pragma once

// How a file is named to the interface: the time label of its modification time and the content
// signature that identifies a file's state for metadata, thumbnails and compare caches. Any thread.

#include "file_access/image_file.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

// "Unknown" without a time; "今天 HH:MM" on the current local date; else "YYYY-MM-DD HH:MM:SS" in
// local time.
[[nodiscard]] std::string format_time_label(std::optional<timespec> time);

// Nanoseconds since the Unix epoch as decimal text; "0" before the epoch.
[[nodiscard]] std::string unix_nanos_text(timespec time);

// "file-id-v2:" + path : canonical link target (empty for no link or one that cannot be resolved) :
// size : modification time in ns : the link's own modification time in ns (0 for no link) :
// "true"/"false" for the link flag. `probe` is the probe of `path`.
[[nodiscard]] std::string build_file_signature(std::filesystem::path const& path, ImageFileProbe const& probe);

// build_file_signature for a supported image file; else "file-id-v2:" + path : size : modification
// time in ns when the path's metadata (links followed) can be read; else the path itself. Never fails.
[[nodiscard]] std::string compute_file_signature(std::filesystem::path const& path);

// The canonical absolute path `link` leads to, every link resolved, as text (invalid UTF-8
// replaced); nothing when it cannot be resolved.
[[nodiscard]] std::optional<std::string> canonical_link_target(std::filesystem::path const& link);

} // namespace lumvexa
