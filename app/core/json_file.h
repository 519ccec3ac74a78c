#pragma once

// Reading and replacing the application's own JSON files in the data folder.
// Thread-safe; touches no GTK. Callers serialise writes of one file with their own lock.

#include "core/json.h"
#include "core/result.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

// Parses one JSON value followed by nothing but blanks, tabs and line breaks. Fails, with the
// reader's message, on a syntax error, on text that is not UTF-8, on a byte-order mark and when a
// top-level object names one of `unique_keys` twice (other keys may repeat; the last one counts).
[[nodiscard]] Result<Json> parse_json_document(std::string_view text, std::span<std::string_view const> unique_keys = {});

// The pretty form of the application's JSON files: two-space indent, ": ", no final line break.
[[nodiscard]] std::string format_json_file(OrderedJson const& value);

// The path of `name` in the data folder, or an error text when there is no data folder.
[[nodiscard]] Result<fs::path> data_file_path(std::string_view name);

// Replaces `path` by `text` through the atomic write. A file already there that `is_usable`
// refuses is first kept beside it as "<name>.bad", with one line on standard error, so a damaged
// file is never lost unseen. Fails with the atomic write's error text.
[[nodiscard]] Result<void> replace_json_file(fs::path const& path, std::string_view text, std::function<bool(std::string_view)> const& is_usable);

} // namespace lumvexa
