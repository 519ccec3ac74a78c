#pragma once

// One level of the folder tree: a folder's subfolders (marked when they hold images directly) and
// its supported image files. Blocking; any thread.

#include "core/json.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumvexa {

namespace fs = std::filesystem;

struct TreeEntry {
    enum class Type {
        Folder,
        File,
    };
    Type type;
    std::string path;
    std::string name;
    bool has_images { false };
    uint64_t file_size { 0 };
};

[[nodiscard]] Json to_json(TreeEntry const&);

// Folders first, then files, each in lower-case name order. Fails with "Not a directory", or with
// "<code>: <metadata|read_dir>: <system error text>", the code being "not_found",
// "permission_denied" or "scan_failed".
[[nodiscard]] Result<std::vector<TreeEntry>> scan_tree_children(fs::path const& folder);

} // namespace lumvexa
