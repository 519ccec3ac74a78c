/*
 * Answers the commands that read and change the folder history and the remembered positions. Each
 * handler takes its arguments first, then loads what it needs from disk under one shared lock, and
 * a handler that changes something saves before the lock is released. Adding to the history and
 * reading or setting a position also carry legacy file names into the positions, before the
 * category is looked at.
 */
#include "commands/history/history_commands.h"

#include "commands/history/history_store.h"
#include "core/cache_housekeeping.h"
#include "core/poisonable_mutex.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace lumvexa {

namespace {

constexpr std::string_view INVALID_CATEGORY_TEXT = "Invalid category";

// Serialises every command's read-change-write of the two files.
PoisonableMutex& history_lock()
{
    // Built on first use, which the language makes safe when several threads arrive together.
    static PoisonableMutex lock;
    return lock;
}

// A folder passes when the path, links followed, names a directory now.
bool is_existing_folder(std::string const& folder)
{
    // The NUL test is needed because stat sees only the text up to the first NUL: "/a\0b" would be
    // judged as "/a".
    struct stat info;
    return !folder.empty() && folder.find('\0') == std::string::npos && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<Json> get_history(CommandCall const&)
{
    // Only the load needs the lock; the answer is built afterwards from this private copy.
    auto history = TRY(history_lock().locked([] { return Result<HistoryStore>(load_history_store()); }));
    Json answer = Json::object();
    // Every category gets its key, with an empty array when it has no entries.
    for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
        Json list = Json::array();
        for (auto const& entry : history.lists[i])
            list.push_back({ { "folder", entry.folder } });
        answer[HISTORY_KEYS[i]] = std::move(list);
    }
    return answer;
}

// Moves `folder` to the front of its category, keeps at most 100 entries and drops those that are
// no folder any more. Legacy file names are carried into the positions first.
Result<Json> add_history(CommandCall const& call)
{
    auto const category_text = call.args.required<std::string>("category");
    auto const folder = call.args.required<std::string>("folder");
    return history_lock().locked([&]() -> Result<Json> {
        auto history = load_history_store();
        auto positions = load_folder_positions();
        // This must be saved before the history is, because saving the history drops the legacy
        // names. If it fails, the command ends with the history file untouched.
        if (migrate_all_last_images(positions, history))
            TRY(save_folder_positions(positions));
        // Checked after the migration, so a call with an unknown category may still have saved
        // carried-over positions.
        auto const category = parse_category(category_text);
        if (!category)
            return error(std::string(INVALID_CATEGORY_TEXT));

        auto& list = history.list(*category);
        // Removing the folder before inserting it keeps it unique: adding "/a" to ["/b", "/a"]
        // gives ["/a", "/b"].
        std::erase_if(list, [&](auto const& entry) { return entry.folder == folder; });
        list.insert(list.begin(), HistoryEntry { folder, std::nullopt });
        if (list.size() > HISTORY_LIMIT)
            list.resize(HISTORY_LIMIT);
        // Runs after the cut, so at most 100 folders are tested and the list may end up shorter
        // than the limit. The folder just added is dropped too if it does not exist.
        std::erase_if(list, [](auto const& entry) { return !is_existing_folder(entry.folder); });
        TRY(save_history_store(history));
        return Json(nullptr);
    });
}

// Empties one category's list and positions and removes the thumbnails, compare metrics and
// previews; open pins, clipboard images and automation requests stay.
Result<Json> clear_history(CommandCall const& call)
{
    auto const category_text = call.args.required<std::string>("category");
    return history_lock().locked([&]() -> Result<Json> {
        auto history = load_history_store();
        auto positions = load_folder_positions();
        // An unknown category returns here, before anything is written or removed.
        auto const category = parse_category(category_text);
        if (!category)
            return error(std::string(INVALID_CATEGORY_TEXT));
        history.list(*category).clear();
        positions.map(*category).clear();
        TRY(save_history_store(history));
        TRY(save_folder_positions(positions));
        // Reached only when both files were saved. The removal is not limited to the cleared
        // category, as the subfolders are the same for all three.
        remove_cache_subfolders(DERIVED_DATA_SUBFOLDERS);
        return Json(nullptr);
    });
}

Result<Json> get_folder_position(CommandCall const& call)
{
    auto const category_text = call.args.required<std::string>("category");
    auto const folder = call.args.required<std::string>("folder");
    return history_lock().locked([&]() -> Result<Json> {
        auto const history = load_history_store();
        auto positions = load_folder_positions();
        // Done before the lookup, so a legacy name is found by the very call that carries it over.
        bool const migrated = migrate_all_last_images(positions, history);
        auto const category = parse_category(category_text);
        if (!category)
            return error(std::string(INVALID_CATEGORY_TEXT));
        auto const& map = positions.map(*category);
        auto const found = map.find(folder);
        // A folder without a position is answered with null, not with an error.
        Json answer = found == map.end() ? Json(nullptr) : Json(found->second);
        // The answer stands even when carrying legacy values over could not be saved.
        if (migrated) {
            if (auto saved = save_folder_positions(positions); !saved)
                std::fprintf(stderr, "history: %s\n", saved.error().c_str());
        }
        return answer;
    });
}

// The whole of set_folder_position and set_last_image.
Result<Json> update_folder_position(CommandCall const& call)
{
    auto const category_text = call.args.required<std::string>("category");
    auto const folder = call.args.required<std::string>("folder");
    auto const file_name = call.args.required<std::string>("filename");
    // An empty folder or file name is quietly accepted: no file is touched and the category is not
    // checked.
    if (folder.empty() || file_name.empty())
        return Json(nullptr);
    return history_lock().locked([&]() -> Result<Json> {
        auto const history = load_history_store();
        auto positions = load_folder_positions();
        // The result can be ignored because the save below writes the carried-over names along
        // with the new one.
        migrate_all_last_images(positions, history);
        auto const category = parse_category(category_text);
        if (!category)
            return error(std::string(INVALID_CATEGORY_TEXT));
        // Replaces any earlier position, including one just carried over for this folder.
        positions.map(*category)[folder] = file_name;
        TRY(save_folder_positions(positions));
        return Json(nullptr);
    });
}

constexpr CommandSpec COMMANDS[] = {
    { "get_history", Runs::AsyncTask, get_history },
    { "add_history", Runs::AsyncTask, add_history },
    { "clear_history", Runs::AsyncTask, clear_history },
    { "get_folder_position", Runs::AsyncTask, get_folder_position },
    { "set_folder_position", Runs::AsyncTask, update_folder_position },
    { "set_last_image", Runs::AsyncTask, update_folder_position },
};

} // namespace

// The span points into a constant table with static lifetime, so callers may keep it.
std::span<CommandSpec const> history_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
