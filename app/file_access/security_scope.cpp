/*
 * Keeps a JSON store that maps canonical paths to base64 bookmarks, and a set in memory of the
 * keys already started in this process. Recording writes an entry under the store lock and then
 * starts access to it. Starting looks for the deepest stored key that covers the path, checks that
 * its bookmark still leads to something, and adds the key to the set. The command at the end
 * offers recording to callers.
 */
#include "file_access/security_scope.h"

#include "core/base64.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/path_text.h"
#include "core/text.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace lumvexa {

namespace {

// Serialises every read and read-modify-write of the store file.
std::mutex g_bookmark_store_lock;

// Keys whose access was started in this process; never held together with the store lock.
std::mutex g_started_scope_keys_lock;
// Keys are added and not removed, so a started key stays started until the process ends.
std::set<std::string> g_started_scope_keys;

constexpr char const* BOOKMARK_CREATION_FAILED = "Failed to create security-scoped bookmark";
constexpr char const* FILE_URL_CREATION_FAILED = "Failed to create file URL for security-scoped bookmark";
constexpr char const* BOOKMARK_RESOLUTION_FAILED = "Failed to resolve security-scoped bookmark";

// realpath needs the whole path to exist, so a missing file gives nothing and the caller chooses
// the fallback. The unique_ptr frees the malloc'ed result on every way out.
std::optional<std::string> canonical_text(fs::path const& path)
{
    if (has_embedded_nul(path.native()))
        return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return to_utf8_lossy(resolved.get());
}

// With the store lock held.
SecurityScopeStore load_security_scope_store()
{
    auto const file = app_data_path(SECURITY_SCOPE_STORE_FILE);
    if (!file)
        return {};
    auto const text = read_data_file(*file, SECURITY_SCOPE_STORE_MAX_BYTES);
    if (!text)
        return {};
    // A missing, unreadable or malformed file gives the same empty store, so callers cannot tell
    // these cases apart.
    return parse_security_scope_store(*text).value_or(SecurityScopeStore {});
}

bool path_exists(std::string const& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

} // namespace

std::optional<SecurityScopeStore> parse_security_scope_store(std::string_view text)
{
    // A second "bookmarks" member makes the file unusable, like any other malformed content.
    int bookmarks_members = 0;
    // The parsed object holds one value per key, so a repeated member can be noticed only while
    // parsing. Depth 1 means the outermost object; an entry named "bookmarks" inside the map is
    // not counted.
    auto const count_members = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key && parsed == "bookmarks")
            ++bookmarks_members;
        return true;
    };
    // With exceptions off, malformed text comes back as a discarded value, which the next line
    // turns into nothing.
    Json const document = Json::parse(text, count_members, false);
    if (document.is_discarded() || !document.is_object() || bookmarks_members != 1)
        return std::nullopt;
    auto const bookmarks = document.find("bookmarks");
    if (bookmarks == document.end() || !bookmarks->is_object())
        return std::nullopt;
    SecurityScopeStore store;
    for (auto const& [key, value] : bookmarks->items()) {
        // One entry that is not a string refuses the whole store, not just that entry.
        if (!value.is_string())
            return std::nullopt;
        store.bookmarks[key] = value.get<std::string>();
    }
    return store;
}

std::string serialize_security_scope_store(SecurityScopeStore const& store)
{
    Json document = Json::object();
    // Set even when there are no entries: an empty store must still contain the object, or
    // parse_security_scope_store would refuse the text.
    document["bookmarks"] = Json::object();
    for (auto const& [key, bookmark] : store.bookmarks)
        document["bookmarks"][key] = bookmark;
    return document.dump(2);
}

std::string security_scope_key(fs::path const& path)
{
    // A path that cannot be resolved becomes its own key, unresolved.
    return canonical_text(path).value_or(to_utf8_lossy(path.native()));
}

Result<void> record_security_scoped_bookmark(fs::path const& path)
{
    // Must come before the key is made, because the system calls would cut the path at the NUL.
    if (has_embedded_nul(path.native()))
        return error(FILE_URL_CREATION_FAILED);
    std::string const key = security_scope_key(path);
    if (key.empty())
        return error(FILE_URL_CREATION_FAILED);
    // The stand-in for a bookmark names the canonical path; like a real one it needs the file.
    if (!path_exists(key))
        return error(BOOKMARK_CREATION_FAILED);
    std::string const bookmark = base64_encode(key);
    {
        // Loading, changing and writing happen under one lock; otherwise two threads could load
        // the same store and the later write would drop the other's entry.
        std::lock_guard const lock(g_bookmark_store_lock);
        auto store = load_security_scope_store();
        store.bookmarks[key] = bookmark;
        if (auto const file = app_data_path(SECURITY_SCOPE_STORE_FILE))
            TRY(replace_json_file(*file, serialize_security_scope_store(store), SECURITY_SCOPE_STORE_MAX_BYTES,
                [](std::string_view old) { return parse_security_scope_store(old).has_value(); }));
    }
    // Called after the block has released the store lock, which this function takes itself; a
    // std::mutex locked twice by one thread would deadlock.
    return start_security_scoped_access(key);
}

Result<void> start_security_scoped_access(fs::path const& path)
{
    std::string const target = security_scope_key(path);
    std::optional<std::pair<std::string, std::string>> chosen;
    {
        // The chosen pair is copied out, so the decoding and file check below run without this
        // lock.
        std::lock_guard const lock(g_bookmark_store_lock);
        auto store = load_security_scope_store();
        size_t best = 0;
        // Ascending key order; among matches of equal depth the greatest key wins.
        for (auto& [key, bookmark] : store.bookmarks) {
            if (!path_starts_with(target, key))
                continue;
            size_t const depth = path_components(key).size();
            // For "/a/b/c.png" with keys "/a" and "/a/b", the deeper "/a/b" replaces "/a".
            if (!chosen || depth >= best) {
                best = depth;
                chosen.emplace(key, bookmark);
            }
        }
    }
    // A path that no stored key covers is a success, not an error.
    if (!chosen)
        return {};
    auto const& [key, bookmark] = *chosen;
    {
        std::lock_guard const lock(g_started_scope_keys_lock);
        // A started key returns here, without its bookmark being decoded or its file checked
        // again.
        if (g_started_scope_keys.contains(key))
            return {};
    }
    auto const resolved = TRY(base64_decode(bookmark));
    if (!path_exists(resolved))
        return error(BOOKMARK_RESOLUTION_FAILED);
    // Nothing to start on Linux: the file system's own permissions decide.
    std::lock_guard const lock(g_started_scope_keys_lock);
    // Added only after the checks pass, so a failed key is tried again on the next call. Two
    // threads may both get this far with one key; the second insert changes nothing.
    g_started_scope_keys.insert(key);
    return {};
}

namespace {

Result<Json> register_security_scoped_path(CommandCall const& call)
{
    auto const path = call.args.required<std::string>("path");
    TRY(record_security_scoped_bookmark(path));
    return Json(nullptr);
}

// Has static storage, so the span handed out below stays valid for the life of the program.
constexpr CommandSpec COMMANDS[] = {
    { "register_security_scoped_path", Runs::BlockingPool, register_security_scoped_path },
};

} // namespace

std::span<CommandSpec const> security_scope_commands() { return COMMANDS; }

} // namespace lumvexa
