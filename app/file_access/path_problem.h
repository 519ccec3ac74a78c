#pragma once

// Why a path that a request or a pin names cannot be taken as the folder or the image file it should
// be: one sentence for each reason, naming the path, which every answer gives as it stands. Links are
// followed. Blocking; any thread.

#include <optional>
#include <string>

namespace lumvexa {

// Nothing when `path` is a folder this process may read; else "Folder not found: <path>", "Not a
// folder: <path>" or "Folder not readable: <path>".
[[nodiscard]] std::optional<std::string> folder_path_problem(std::string const& path);

// Nothing when `path` is a supported image file (probe_image_file) this process may read; else
// "Image not found: <path>", "Not a regular file: <path>" (a folder, FIFO, socket or device),
// "Unsupported image file: <path>" (an empty file, or a name the test refuses) or "Image not
// readable: <path>".
[[nodiscard]] std::optional<std::string> image_path_problem(std::string const& path);

} // namespace lumvexa
