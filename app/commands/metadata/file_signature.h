#pragma once

// How a file is named to the interface: the time label of its modification time and the content
// signature that identifies a file's state for metadata, thumbnails and compare caches. Any thread.

#include "commands/scanner/image_file.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

// "Unknown" without a time; "今天 HH:MM" on the current local date; else "YYYY-MM-DD HH:MM:SS" in
// local time.
[[nodiscard]] std::string format_time_label(std::optional<timespec> time);

// Nanoseconds since the Unix epoch as decimal text; "0" before the epoch.
[[nodiscard]] std::string unix_nanos_text(timespec time);

// "file-id-v2:" + path : link target as stored (empty for no link) : size : modification time in
// ns : the link's own modification time in ns (0 for no link) : "true"/"false" for the link flag.
[[nodiscard]] std::string build_file_signature(std::string_view path_text, ImageFileProbe const& probe);

} // namespace lumvexa
