#pragma once

// Remembered access to the folders and files the user chose, kept in "security-scoped-bookmarks.json"
// in the data folder. Linux has no sandbox: a bookmark is the Base64 of the canonical path,
// resolving it checks that the path still exists, and starting access grants nothing more. The
// store keeps its file format and its matching rules. Any thread.

#include "command_interface/command.h"
#include "core/result.h"

#include <filesystem>
#include <map>
#include <span>
#include <string>

namespace lumvexa {

namespace fs = std::filesystem;

inline constexpr char const* SECURITY_SCOPE_STORE_FILE = "security-scoped-bookmarks.json";
// Far above any real store; a larger file counts as damaged.
inline constexpr size_t SECURITY_SCOPE_STORE_MAX_BYTES = size_t(16) << 20;

// Key text -> Base64 bookmark, in byte order of the keys.
struct SecurityScopeStore {
    std::map<std::string, std::string> bookmarks;
};

// The store file's content as read; nothing when it is unusable (the store then counts as empty).
[[nodiscard]] std::optional<SecurityScopeStore> parse_security_scope_store(std::string_view text);
// The file form: pretty-printed with two spaces, keys in byte order, no newline at the end.
[[nodiscard]] std::string serialize_security_scope_store(SecurityScopeStore const&);

// The key of a path: its canonical form, or the path as given when it cannot be resolved; as UTF-8
// with invalid sequences replaced.
[[nodiscard]] std::string security_scope_key(fs::path const& path);

// Stores a bookmark for `path` under its key and starts access for it. Fails with
// "Failed to create security-scoped bookmark" when the path does not exist, or with the store
// write's error text.
[[nodiscard]] Result<void> record_security_scoped_bookmark(fs::path const& path);

// Starts access from the stored bookmark of the path's deepest bookmarked ancestor (or the path
// itself), once per key and process. Callers ignore the answer.
[[nodiscard]] Result<void> start_security_scoped_access(fs::path const& path);

// register_security_scoped_path.
[[nodiscard]] std::span<CommandSpec const> security_scope_commands();

} // namespace lumvexa
