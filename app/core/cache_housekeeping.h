#pragma once

// Start-up housekeeping of the cache folder: age prunes, the stale temporary file sweep, the size
// limit and the removal of the folders that hold data of one run only.
//
// Disposable data only: everything here works inside Lumvexa's own
// subfolders of the cache folder, never follows a link, and removes nothing at all when the cache
// folder is "/", the home folder or an ancestor of it. Every failure is skipped silently.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumvexa {

namespace fs = std::filesystem;

inline constexpr int64_t THUMBS_MAX_AGE_SECONDS = 2592000;  // 30 days
inline constexpr int64_t COMPARE_MAX_AGE_SECONDS = 604800;  // 7 days
inline constexpr int64_t PREVIEWS_MAX_AGE_SECONDS = 259200; // 3 days
inline constexpr uint64_t CACHE_SIZE_LIMIT = 2147483648;    // 2 GiB

// The subfolders of the cache folder that belong to Lumvexa, in walk order.
inline constexpr std::string_view CACHE_SUBFOLDERS[] = {
    "thumbs",
    "compare",
    "previews",
    "pin-snapshots",
    "pin-sessions",
    "clipboard",
    "automation-requests",
};
// Subfolders whose data lives for one run only; removed whole at every start.
inline constexpr std::string_view ONE_RUN_SUBFOLDERS[] = { "pin-snapshots", "pin-sessions", "clipboard" };
// Subfolders of data derived from images, which clearing the history removes.
inline constexpr std::string_view DERIVED_DATA_SUBFOLDERS[] = { "thumbs", "compare", "previews" };

struct FileTime {
    int64_t seconds { 0 };
    uint32_t nanoseconds { 0 };

    auto operator<=>(FileTime const&) const = default;
};

[[nodiscard]] FileTime wall_clock_now();

struct CacheFileEntry {
    fs::path path;
    uint64_t size { 0 };
    FileTime modified;
};

// Deletes the files below `folder` modified more than `max_age_seconds` before `now`; exactly the
// maximum age keeps a file, and so does a modification time in the future.
void prune_cache_dir(fs::path const& folder, int64_t max_age_seconds, FileTime now);

// Deletes the files below `folder` whose extension is exactly "partial", "lock" or "tmp"
// (the atomic write's ".name.XXXXXXXX.tmp" files among them).
void remove_stale_temp_files(fs::path const& folder);

// Appends one entry per file below `folder` (links as themselves), in walk order.
void collect_cache_files(fs::path const& folder, std::vector<CacheFileEntry>& entries);

// Deletes the oldest files below `folders` (stable by walk order on equal times) until their total
// size is at most `limit` bytes.
void enforce_cache_size_limit(std::span<fs::path const> folders, uint64_t limit = CACHE_SIZE_LIMIT);

// Whether housekeeping may delete inside `cache_root` (a resolved path): not "/", not the home
// folder and not one of its ancestors.
[[nodiscard]] bool is_disposable_cache_root(fs::path const& cache_root);

// `app_cache_dir()` resolved, when it exists and is disposable; nothing otherwise (with one line
// on standard error when it is not disposable).
[[nodiscard]] std::optional<fs::path> disposable_cache_root();

// Removes the named subfolders of the disposable cache folder, each with everything in it
// (links removed as links). Failures are skipped.
void remove_cache_subfolders(std::span<std::string_view const> names);

// The whole start-up sequence on `app_cache_dir()`: prune "thumbs", "compare" and "previews",
// sweep stale files, apply the size limit, remove the one-run folders. Creates nothing, reports
// nothing, never fails. Call once, first thing at start-up, before anything uses the cache folder.
void run_cache_housekeeping();

} // namespace lumvexa
