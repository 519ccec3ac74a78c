#pragma once

// The record a pin window starts from, its file in the cache folder's "pin-sessions", and the
// snapshots of views in "pin-snapshots". Every file here lives for one run. Any thread.

#include "core/json.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

struct PinSession {
    std::string pin_id;
    std::string snapshot_path;
    std::string source_kind;
    std::string source_title;
    uint32_t initial_width { 0 };
    uint32_t initial_height { 0 };
    uint32_t captured_css_width { 0 };
    uint32_t captured_css_height { 0 };
    uint32_t snapshot_pixel_width { 0 };
    uint32_t snapshot_pixel_height { 0 };
    double initial_opacity { 1 };
    bool always_on_top { true };
    bool focus { true };
    uint64_t created_at { 0 }; // milliseconds since the epoch

    bool operator==(PinSession const&) const = default;
};

// Keeps ASCII letters, digits, "-" and "_" of a pin id, in their order.
[[nodiscard]] std::string sanitize_pin_id(std::string_view pin_id);

// <cache>/pin-sessions/<sanitized id>.json; the sanitized id must not be empty.
[[nodiscard]] fs::path pin_session_path(std::string_view pin_id);

// The record as the session file and the interface see it: its fourteen keys in order.
[[nodiscard]] Json pin_session_json(PinSession const&);

// The file's text: pretty-printed, two-space indent, no final line break.
[[nodiscard]] std::string format_pin_session(PinSession const&);

// Reads a session file's text: one object; its fourteen keys (a missing "focus" is true), no key
// twice, others skipped; sizes whole numbers that fit 32 bits. Fails with the reader's text.
[[nodiscard]] Result<PinSession> parse_pin_session(std::string_view text);

// Writes the session file of the record's pin id through the atomic write.
[[nodiscard]] Result<void> write_pin_session(PinSession const&);

// The session file of `pin_id`: nothing when the id sanitizes to nothing or there is no file.
[[nodiscard]] Result<std::optional<PinSession>> read_pin_session(std::string_view pin_id);

// Removes the session file of `pin_id`; every failure is ignored.
void delete_pin_session(std::string_view pin_id);

// Writes the PNG of a "data:image/png;base64," URL as <cache>/pin-snapshots/<sanitized id>.png and
// answers its path.
[[nodiscard]] Result<std::string> save_pin_snapshot(std::string_view pin_id, std::string_view data_url);

// Removes `path` when it resolves to a file inside the cache folder's "pin-snapshots" or
// "clipboard"; a path that cannot be resolved removes nothing.
void delete_pin_snapshot(std::string_view path);

} // namespace lumvexa
