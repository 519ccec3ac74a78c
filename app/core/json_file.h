#pragma once

// Reading and replacing the application's own JSON files in the data folder.
// Thread-safe; touches no GTK. Callers serialise writes of one file with their own lock.

#include "core/json.h"
#include "core/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

// Parses one JSON value followed by nothing but blanks, tabs and line breaks. Fails, with the
// reader's message, on a syntax error, on text that is not UTF-8, on a byte-order mark and when a
// top-level object names one of `unique_keys` twice (other keys may repeat; the last one counts).
// "-0" reads as the double -0.0, not as the integer 0.
[[nodiscard]] Result<Json> parse_json_document(std::string_view text, std::span<std::string_view const> unique_keys = {});

// The pretty form of the application's JSON files: two-space indent, ": ", no final line break.
[[nodiscard]] std::string format_json_file(Json const& value);

// The path of `name` in the data folder, or an error text when there is no data folder.
[[nodiscard]] Result<fs::path> data_file_path(std::string_view name);

// The text of a data file, read as a regular file of at most `max_bytes` (a FIFO or device never
// blocks); nothing when it is missing or fails that.
[[nodiscard]] std::optional<std::string> read_data_file(fs::path const& path, size_t max_bytes);

// Replaces `path` by `text` through the atomic write. Anything but a folder already there that
// read_data_file refuses, or whose text `is_usable` refuses, is first moved aside to "<name>.bad", with one line
// on standard error, so a damaged or unreadable file is never lost unseen. Fails with the system
// error text when it cannot be moved aside, else with the atomic write's.
[[nodiscard]] Result<void> replace_json_file(fs::path const& path, std::string_view text, size_t max_bytes,
    std::function<bool(std::string_view)> const& is_usable);

} // namespace lumvexa
