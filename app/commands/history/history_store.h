#pragma once

// The folder history ("history.json") and the remembered positions ("folder_positions.json") of
// the three browsing categories. Nothing is kept in memory: every use reads the files afresh.
// Any thread; touches no GTK. Callers serialise their read-change-write cycles (history_lock).

#include "core/result.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

enum class Category {
    Single,
    CompareA,
    CompareB,
};
inline constexpr size_t CATEGORY_COUNT = 3;

// "single", "compare_a" or "compare_b", byte for byte; nothing for any other text.
[[nodiscard]] std::optional<Category> parse_category(std::string_view text);

inline constexpr std::string_view HISTORY_FILE_NAME = "history.json";
inline constexpr std::string_view FOLDER_POSITIONS_FILE_NAME = "folder_positions.json";
// Far above any real store; a larger file counts as damaged.
inline constexpr size_t HISTORY_FILE_MAX_BYTES = size_t(16) << 20;
inline constexpr std::string_view HISTORY_KEYS[CATEGORY_COUNT] = { "single_folder_history", "compare_a_history", "compare_b_history" };
inline constexpr std::string_view POSITION_KEYS[CATEGORY_COUNT] = { "single_positions", "compare_a_positions", "compare_b_positions" };
inline constexpr size_t HISTORY_LIMIT = 100;

struct HistoryEntry {
    std::string folder;
    // The remembered file name of an older file form: read, carried over, never written.
    std::optional<std::string> last_image;

    bool operator==(HistoryEntry const&) const = default;
};
using HistoryList = std::vector<HistoryEntry>; // newest first

struct HistoryStore {
    std::array<HistoryList, CATEGORY_COUNT> lists;

    HistoryList& list(Category category) { return lists[static_cast<size_t>(category)]; }
    bool operator==(HistoryStore const&) const = default;
};

// Folder to file name, ordered by the folder's bytes (std::string compares as unsigned bytes).
using PositionMap = std::map<std::string, std::string>;

struct FolderPositionStore {
    std::array<PositionMap, CATEGORY_COUNT> maps;

    PositionMap& map(Category category) { return maps[static_cast<size_t>(category)]; }
    bool operator==(FolderPositionStore const&) const = default;
};

// The readers of the two files' texts. The history's three lists must each be present once (or an
// array of exactly three); a list that is no array reads as empty, and an element that is neither
// a text nor an object with a text "folder" reads as an entry with the empty folder. The positions'
// maps may be absent (or an array of at most three) but must map texts to texts. Any syntax error,
// duplicate key of the three, other top-level kind, byte-order mark or invalid UTF-8 fails.
[[nodiscard]] Result<HistoryStore> parse_history_store(std::string_view text);
[[nodiscard]] Result<FolderPositionStore> parse_folder_positions(std::string_view text);

// The files' pretty-printed texts; legacy values are not written.
[[nodiscard]] std::string format_history_store(HistoryStore const& store);
[[nodiscard]] std::string format_folder_positions(FolderPositionStore const& store);

// The stores on disk, or the empty stores whenever a file is missing, unreadable or unusable, or
// there is no data folder. Never fail.
[[nodiscard]] HistoryStore load_history_store();
[[nodiscard]] FolderPositionStore load_folder_positions();

// Write a store through the atomic write, keeping an unusable file as "<name>.bad" first.
// Fail with the error text (also when there is no data folder).
[[nodiscard]] Result<void> save_history_store(HistoryStore const& store);
[[nodiscard]] Result<void> save_folder_positions(FolderPositionStore const& store);

// Carries the legacy file names of `list` into `map` for folders without a position (the newest
// entry wins). Returns whether the map changed.
bool migrate_last_images(PositionMap& map, HistoryList const& list);
// The same for all three categories, each list into its own map.
bool migrate_all_last_images(FolderPositionStore& positions, HistoryStore const& history);

} // namespace lumvexa
