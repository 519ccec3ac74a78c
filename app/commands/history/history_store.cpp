/*
 * Converts the history and position stores to and from JSON text and moves them between memory and
 * disk. Loading runs path, read and parse, and falls back to an empty store; saving formats the
 * store and hands the matching parser to the file replacement, so both directions share one idea
 * of a usable file. Lists, maps and key names are matched by index, so the order of the Category
 * values must agree with the key arrays.
 */
#include "commands/history/history_store.h"

#include "core/files.h"
#include "core/json_file.h"

namespace lumvexa {

namespace {

// Accepts a bare string or an object. A "last_image" of the wrong kind spoils the whole entry: {
// "folder": "/a", "last_image": 5 } gives the empty folder, just as a number in the list does.
// Such entries keep their place in the list until add_history drops them as no existing folder.
HistoryEntry read_entry(Json const& element)
{
    if (element.is_string())
        return HistoryEntry { element.get<std::string>(), std::nullopt };
    if (element.is_object()) {
        auto const folder = element.find("folder");
        auto const last_image = element.find("last_image");
        bool const folder_ok = folder != element.end() && folder->is_string();
        bool const last_image_ok = last_image == element.end() || last_image->is_string() || last_image->is_null();
        if (folder_ok && last_image_ok) {
            HistoryEntry entry { folder->get<std::string>(), std::nullopt };
            if (last_image != element.end() && last_image->is_string())
                entry.last_image = last_image->get<std::string>();
            return entry;
        }
    }
    return HistoryEntry {};
}

HistoryList read_list(Json const& value)
{
    HistoryList list;
    if (value.is_array()) {
        list.reserve(value.size());
        for (auto const& element : value)
            list.push_back(read_entry(element));
    }
    return list;
}

// Stricter than read_list: one value that is not a string fails the map, and with it the whole
// positions file.
Result<PositionMap> read_map(Json const& value)
{
    if (!value.is_object())
        return error("expected a map");
    PositionMap map;
    for (auto const& [folder, file_name] : value.items()) {
        if (!file_name.is_string())
            return error("expected a string");
        map.emplace(folder, file_name.get<std::string>());
    }
    return map;
}

// No data folder, a failed read and a failed parse all end in an empty store, so callers cannot
// tell a damaged file from a missing one.
template<typename Store>
Store load_store(std::string_view name, Result<Store> (*parse)(std::string_view))
{
    auto const path = app_data_path(name);
    if (!path)
        return {};
    auto const text = read_data_file(*path, HISTORY_FILE_MAX_BYTES);
    if (!text)
        return {};
    auto store = parse(*text);
    return store ? store.release_value() : Store {};
}

// `parse` judges the old file's text, not the new one, and so decides whether that file counts as
// unusable.
template<typename Store>
Result<void> save_store(std::string_view name, std::string const& text, Result<Store> (*parse)(std::string_view))
{
    auto const path = TRY(data_file_path(name));
    return replace_json_file(path, text, HISTORY_FILE_MAX_BYTES, [parse](std::string_view old) { return parse(old).has_value(); });
}

} // namespace

std::optional<Category> parse_category(std::string_view text)
{
    if (text == "single")
        return Category::Single;
    if (text == "compare_a")
        return Category::CompareA;
    if (text == "compare_b")
        return Category::CompareB;
    return std::nullopt;
}

Result<HistoryStore> parse_history_store(std::string_view text)
{
    auto const value = TRY(parse_json_document(text, HISTORY_KEYS));
    HistoryStore store;
    if (value.is_object()) {
        for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
            auto const list = value.find(HISTORY_KEYS[i]);
            // An absent key fails the file, whereas a present key holding something other than an
            // array only gives an empty list.
            if (list == value.end())
                return error("missing field `" + std::string(HISTORY_KEYS[i]) + "`");
            store.lists[i] = read_list(*list);
        }
        return store;
    }
    // In the array form the position stands for the key: single, compare_a, compare_b.
    if (value.is_array() && value.size() == CATEGORY_COUNT) {
        for (size_t i = 0; i < CATEGORY_COUNT; ++i)
            store.lists[i] = read_list(value[i]);
        return store;
    }
    return error("expected struct HistoryStore");
}

Result<FolderPositionStore> parse_folder_positions(std::string_view text)
{
    auto const value = TRY(parse_json_document(text, POSITION_KEYS));
    FolderPositionStore store;
    if (value.is_object()) {
        for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
            if (auto const map = value.find(POSITION_KEYS[i]); map != value.end())
                store.maps[i] = TRY(read_map(*map));
        }
        return store;
    }
    // A shorter array fills the leading categories: [{"/a": "1.png"}] sets only the single map,
    // and [] is a valid empty store.
    if (value.is_array() && value.size() <= CATEGORY_COUNT) {
        for (size_t i = 0; i < value.size(); ++i)
            store.maps[i] = TRY(read_map(value[i]));
        return store;
    }
    return error("expected struct FolderPositionStore");
}

std::string format_history_store(HistoryStore const& store)
{
    Json file = Json::object();
    // All three keys are written even for empty lists, because parse_history_store refuses an
    // object that lacks one.
    for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
        Json list = Json::array();
        for (auto const& entry : store.lists[i])
            list.push_back(Json { { "folder", entry.folder } });
        file[HISTORY_KEYS[i]] = std::move(list);
    }
    return format_json_file(file);
}

std::string format_folder_positions(FolderPositionStore const& store)
{
    Json file = Json::object();
    for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
        Json map = Json::object();
        for (auto const& [folder, file_name] : store.maps[i])
            map[folder] = file_name;
        file[POSITION_KEYS[i]] = std::move(map);
    }
    return format_json_file(file);
}

HistoryStore load_history_store()
{
    return load_store<HistoryStore>(HISTORY_FILE_NAME, parse_history_store);
}

FolderPositionStore load_folder_positions()
{
    return load_store<FolderPositionStore>(FOLDER_POSITIONS_FILE_NAME, parse_folder_positions);
}

Result<void> save_history_store(HistoryStore const& store)
{
    return save_store<HistoryStore>(HISTORY_FILE_NAME, format_history_store(store), parse_history_store);
}

Result<void> save_folder_positions(FolderPositionStore const& store)
{
    return save_store<FolderPositionStore>(FOLDER_POSITIONS_FILE_NAME, format_folder_positions(store), parse_folder_positions);
}

// Given the map {"/a": "3.png"} and entries "/a" with "1.png" and "/b" with "2.png", only "/b" is
// added and the answer is true. A second run changes nothing and answers false.
bool migrate_last_images(PositionMap& map, HistoryList const& list)
{
    bool changed = false;
    for (auto const& entry : list) {
        if (entry.folder.empty() || !entry.last_image || entry.last_image->empty())
            continue;
        // emplace never overwrites, so an existing position beats a legacy name, and the first,
        // newest entry beats later duplicates.
        changed |= map.emplace(entry.folder, *entry.last_image).second;
    }
    return changed;
}

bool migrate_all_last_images(FolderPositionStore& positions, HistoryStore const& history)
{
    bool changed = false;
    // With |= the call runs for each category; a short-circuiting || would skip the rest after the
    // first change.
    for (size_t i = 0; i < CATEGORY_COUNT; ++i)
        changed |= migrate_last_images(positions.maps[i], history.lists[i]);
    return changed;
}

} // namespace lumvexa
