#pragma once

// The settings record "state.json" in the data folder: the interface's settings, the clipboard
// auto-pin settings and the acceptance of the legal terms, stored whole.
// Every function may be called from any thread; none touches GTK.

#include "core/json.h"
#include "core/result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace lumvexa {

// The auto-pin shortcut when none is stored.
inline constexpr std::string_view DEFAULT_AUTO_PIN_SHORTCUT = "Ctrl+Alt+A";
inline constexpr std::string_view APP_STATE_FILE_NAME = "state.json";
// Far above any real settings record; a larger "state.json" counts as damaged.
inline constexpr size_t APP_STATE_MAX_BYTES = size_t(1) << 20;

// The fields in their order: the order of the file, of the answers and of the positional form.
// Texts are stored as given: nothing is trimmed, checked or normalised here.
struct AppState {
    std::string single_folder;
    std::string single_last_image;
    std::string compare_folder_a;
    std::string compare_a_last_image;
    std::string compare_folder_b;
    std::string compare_b_last_image;
    std::string compare_page_mode;
    std::string last_tab;
    std::string language_mode;
    std::string theme_mode;
    bool thumbnail_cache_enabled { false };
    uint32_t pin_max_edge { 480 };
    bool clipboard_auto_pin_enabled { false };
    bool clipboard_auto_pin_paused { false };
    std::string clipboard_auto_pin_shortcut { DEFAULT_AUTO_PIN_SHORTCUT };
    std::string clipboard_auto_pin_position { "auto" };
    std::string app_id;
    std::string product_domain;
    std::string platform;
    std::string channel;
    std::string accepted_legal_revision;
    std::string accepted_at;
    uint64_t version_code { 0 };
    std::string legal_content_hash;
    std::string user_agreement_url;
    std::string privacy_policy_url;
    uint64_t accepted_app_version_code { 0 };
    std::string accepted_locale;

    bool operator==(AppState const&) const = default;
};

struct AppStateField {
    std::string_view key;
    std::variant<std::string AppState::*, bool AppState::*, uint32_t AppState::*, uint64_t AppState::*> member;
};
extern AppStateField const APP_STATE_FIELDS[28];

[[nodiscard]] inline AppState default_app_state() { return {}; }

// Reads a record from a JSON value: an object by key (other keys skipped, absent keys take their
// defaults) or the positional form (an array of at most one value per field, in field order). Fails
// with the reader's description on a value of the wrong kind, a number out of range or a value
// beyond the last field.
[[nodiscard]] Result<AppState> app_state_from_json(Json const& value);

// Reads the text of "state.json" as app_state_from_json does, and also fails on any JSON syntax
// error, trailing text, a byte-order mark, invalid UTF-8 or a field key given twice.
[[nodiscard]] Result<AppState> parse_app_state_text(std::string_view text);

// The record as an object of all its keys in field order.
[[nodiscard]] Json app_state_to_json(AppState const& state);

// The exact text of "state.json": pretty-printed, two-space indent, no final line break.
[[nodiscard]] std::string format_app_state_file(AppState const& state);

// The record in "state.json", or the default record whenever there is no data folder or the file
// is missing, unreadable or unusable. Never fails, logs nothing, takes no lock: a reader sees the
// whole old file or the whole new one. Start-up reads the settings through this.
[[nodiscard]] AppState read_app_state_file();

// Writes "state.json" through the atomic write, keeping an unusable file as "state.json.bad"
// first. Fails with the error text. Takes no lock: writers go through the functions below.
[[nodiscard]] Result<void> write_app_state_file(AppState const& state);

// The interface's save: writes `state` under the state lock, except the four auto-pin settings,
// which keep their stored values. Only the auto-pin operations write those, so a save that carries
// the interface's older copy of them cannot undo a change made meanwhile. Answers the record it
// replaced.
[[nodiscard]] Result<AppState> save_app_state_keeping_auto_pin(AppState const& state);

// Reads the record under the state lock (the whole of the interface's load).
[[nodiscard]] Result<AppState> load_app_state_locked();

// Reads "state.json", lets `change` edit the record and writes it back, all under the state lock,
// so that no save of the interface lands between the read and the write and neither change is
// lost. Answers the record as written, or the error text (the write's, or the lock's).
[[nodiscard]] Result<AppState> update_app_state(std::function<void(AppState&)> const& change);

} // namespace lumvexa
