#pragma once

// The one test of a supported image file, used by every caller in the application: the name rules
// first (no system call for names that fail), then the file itself, symbolic links judged by their
// target. Stateless; any thread.

#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace lumvexa {

namespace fs = std::filesystem;

// The facts of an accepted path.
struct ImageFileProbe {
    // What stat reports, links followed: always a regular file of more than zero bytes.
    struct stat metadata;
    // What lstat reports for the path itself, present exactly when it is a symbolic link.
    std::optional<struct stat> link_metadata;
    // The link's content as stored (possibly relative, unresolved); absent when the path is no link
    // or the link could not be read.
    std::optional<fs::path> symlink_target;
    bool is_symlink { false };
};

// The name rules alone, on a file name (one component): valid UTF-8; not beginning with "." or,
// ASCII lower-cased, "~$"; not ending in ".tmp", ".temp", ".part", ".crdownload", ".download" or
// ".bak"; an extension among jpg, jpeg, png, gif, bmp, tif, tiff, ico, webp, heic, heif in any case.
[[nodiscard]] bool has_supported_image_name(std::string_view name);

// The whole test on `path` (absolute or relative to the current folder; used as given). Nothing means
// not a supported image file; failures of the system calls are never reported.
[[nodiscard]] std::optional<ImageFileProbe> probe_image_file(fs::path const& path);

// The same test on the entry `name` of the open folder `dir_fd`, for listings: no path is built and
// the kernel resolves one component only.
[[nodiscard]] std::optional<ImageFileProbe> probe_image_file_at(int dir_fd, char const* name);

[[nodiscard]] inline bool is_supported_image_file(fs::path const& path) { return probe_image_file(path).has_value(); }

} // namespace lumvexa
