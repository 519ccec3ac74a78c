#pragma once

// Listing the supported images of a folder (scan_folder) or of a folder tree up to a limit
// (scan_compare_folder). A path that is no folder lists nothing; a folder that is missing or cannot
// be read fails with its reason ("not_found: ..." for a missing one, as folder_error words it).
// Entries that cannot be read inside a folder are passed over. Blocking; any thread.

#include "commands/scanner/sort_order.h"
#include "core/json.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

namespace fs = std::filesystem;

struct ImageFileEntry {
    std::string path;
    std::string filename;
    uint64_t file_size { 0 };
    std::string modified;
    std::string modified_unix_nanos;
    std::string content_signature;
    bool is_symlink { false };
    std::optional<std::string> symlink_target_path;
};

struct FolderScanResult {
    std::vector<ImageFileEntry> images;
    bool truncated { false };
    uint64_t total_seen { 0 };
    uint64_t limit { 0 };
    // Images found whose path is too long to open (PATH_MAX): counted in total_seen, never listed.
    uint64_t unlisted { 0 };
};

inline constexpr uint64_t DEFAULT_COMPARE_SCAN_LIMIT = 5000;

[[nodiscard]] Json to_json(ImageFileEntry const&);
[[nodiscard]] Json to_json(FolderScanResult const&);

// The entry of `path` when it is (still) a supported image file.
[[nodiscard]] std::optional<ImageFileEntry> build_image_file_entry(fs::path const& path);

// The supported images directly inside `folder`, in natural name order; empty when it is no folder.
[[nodiscard]] Result<std::vector<fs::path>> list_folder_images(fs::path const& folder);

// scan_folder: the images directly inside `folder`, sorted; ties keep natural name order.
[[nodiscard]] Result<std::vector<ImageFileEntry>> scan_folder(fs::path const& folder, SortMode);

// scan_compare_folder: the first `limit` images of the walk (depth first, entries of each folder in
// lower-case name order with links to folders last, hidden folders skipped, each real folder once,
// at any depth), sorted afterwards: "modified"/"size" as scan_folder, "name" by the lower-cased path
// below the folder, anything else naturally by that path. An image whose path is too long to open
// (PATH_MAX) is counted in total_seen and in unlisted but takes no place in the list; truncated tells
// whether the limit left images out. Subfolders that cannot be read are passed over.
[[nodiscard]] Result<FolderScanResult> scan_compare_folder(fs::path const& folder, std::string_view sort_mode, bool recursive, uint64_t limit);

} // namespace lumvexa
