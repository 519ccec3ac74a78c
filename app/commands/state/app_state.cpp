/*
 * Maps the settings record to JSON and back and keeps it in "state.json". Conversion both ways
 * walks one table of keys and member pointers, so reading and writing agree on names and order.
 * Reading the file falls back to the defaults on failure, while writing reports its error. A
 * change runs as read, edit and write under one shared lock, which the plain file functions do not
 * take.
 */
#include "commands/state/app_state.h"

#include "command_interface/command.h"
#include "core/files.h"
#include "core/json_file.h"
#include "core/poisonable_mutex.h"

#include <array>
#include <limits>

namespace lumvexa {

// The key is the member's own name, so renaming a member renames its key in the file, and a value
// stored under the old key is then skipped.
#define FIELD(name) \
    AppStateField { #name, &AppState::name }
// The index is also the place in the positional form: element 11 is `pin_max_edge`. Inserting an
// entry in the middle shifts the meaning of the elements after it.
AppStateField const APP_STATE_FIELDS[28] = {
    FIELD(single_folder),
    FIELD(single_last_image),
    FIELD(compare_folder_a),
    FIELD(compare_a_last_image),
    FIELD(compare_folder_b),
    FIELD(compare_b_last_image),
    FIELD(compare_page_mode),
    FIELD(last_tab),
    FIELD(language_mode),
    FIELD(theme_mode),
    FIELD(thumbnail_cache_enabled),
    FIELD(pin_max_edge),
    FIELD(clipboard_auto_pin_enabled),
    FIELD(clipboard_auto_pin_paused),
    FIELD(clipboard_auto_pin_shortcut),
    FIELD(clipboard_auto_pin_position),
    FIELD(app_id),
    FIELD(product_domain),
    FIELD(platform),
    FIELD(channel),
    FIELD(accepted_legal_revision),
    FIELD(accepted_at),
    FIELD(version_code),
    FIELD(legal_content_hash),
    FIELD(user_agreement_url),
    FIELD(privacy_policy_url),
    FIELD(accepted_app_version_code),
    FIELD(accepted_locale),
};
#undef FIELD

namespace {

PoisonableMutex& app_state_lock()
{
    static PoisonableMutex lock;
    return lock;
}

std::array<std::string_view, 28> const FIELD_KEYS = [] {
    std::array<std::string_view, 28> keys;
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = APP_STATE_FIELDS[i].key;
    return keys;
}();

// Compares at 64 bits before narrowing, so 4294967296 for a u32 is refused instead of wrapping to
// 0. A number with a fraction part, such as 640.0, is no integer and gets the wrong-type message.
template<typename T>
Result<T> read_unsigned(Json const& value, std::string_view expected)
{
    // A non-negative integer may be held as signed, as when it was built from a C++ int, and must
    // pass too.
    if (value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0)) {
        auto const number = value.get<uint64_t>();
        if (number > std::numeric_limits<T>::max())
            return error("invalid value: integer `" + std::to_string(number) + "`, expected " + std::string(expected));
        return static_cast<T>(number);
    }
    if (value.is_number_integer())
        return error("invalid value: integer `" + std::to_string(value.get<int64_t>()) + "`, expected " + std::string(expected));
    return error(invalid_type_message(value, expected));
}

// The pointer type held by the variant selects the branch. A value is checked before it is
// assigned, so a refused one leaves the member as it was.
Result<void> read_field(AppState& state, AppStateField const& field, Json const& value)
{
    return std::visit(
        [&](auto member) -> Result<void> {
            using Type = std::remove_reference_t<decltype(state.*member)>;
            if constexpr (std::is_same_v<Type, std::string>) {
                if (!value.is_string())
                    return error(invalid_type_message(value, "a string"));
                state.*member = value.get<std::string>();
            } else if constexpr (std::is_same_v<Type, bool>) {
                if (!value.is_boolean())
                    return error(invalid_type_message(value, "a boolean"));
                state.*member = value.get<bool>();
            } else {
                state.*member = TRY(read_unsigned<Type>(value, std::is_same_v<Type, uint32_t> ? "u32" : "u64"));
            }
            return {};
        },
        field.member);
}

} // namespace

Result<AppState> app_state_from_json(Json const& value)
{
    // Starting from the defaults gives absent keys their values: `{}` yields 480 for
    // `pin_max_edge`, not 0.
    AppState state;
    if (value.is_object()) {
        for (auto const& field : APP_STATE_FIELDS) {
            if (auto const it = value.find(field.key); it != value.end())
                TRY(read_field(state, field, *it));
        }
        return state;
    }
    if (value.is_array()) {
        // Must come before the loop, which uses the same index for the table.
        if (value.size() > std::size(APP_STATE_FIELDS))
            return error("invalid length " + std::to_string(value.size()) + ", expected struct AppState with 28 elements");
        for (size_t i = 0; i < value.size(); ++i)
            TRY(read_field(state, APP_STATE_FIELDS[i], value[i]));
        return state;
    }
    return error(invalid_type_message(value, "struct AppState"));
}

Result<AppState> parse_app_state_text(std::string_view text)
{
    // A doubled key is refused only if it is in FIELD_KEYS; unknown keys may repeat.
    return app_state_from_json(TRY(parse_json_document(text, FIELD_KEYS)));
}

Json app_state_to_json(AppState const& state)
{
    Json object = Json::object();
    for (auto const& field : APP_STATE_FIELDS)
        std::visit([&](auto member) { object[field.key] = state.*member; }, field.member);
    return object;
}

std::string format_app_state_file(AppState const& state)
{
    return format_json_file(app_state_to_json(state));
}

AppState read_app_state_file()
{
    auto const path = app_data_path(APP_STATE_FILE_NAME);
    if (!path)
        return default_app_state();
    auto const text = read_data_file(*path, APP_STATE_MAX_BYTES);
    if (!text)
        return default_app_state();
    auto state = parse_app_state_text(*text);
    return state ? state.release_value() : default_app_state();
}

Result<void> write_app_state_file(AppState const& state)
{
    auto const path = TRY(data_file_path(APP_STATE_FILE_NAME));
    // Judges the old text with the reader that loading uses, so a file that loads is not set aside
    // as damaged.
    return replace_json_file(path, format_app_state_file(state), APP_STATE_MAX_BYTES, [](std::string_view old) { return parse_app_state_text(old).has_value(); });
}

Result<AppState> save_app_state_keeping_auto_pin(AppState const& state)
{
    AppState replaced;
    TRY(update_app_state([&](AppState& stored) {
        // Copied before the moves below take the texts out of `stored`; the caller compares this
        // copy with what it saved.
        replaced = stored;
        AppState next = state;
        next.clipboard_auto_pin_enabled = stored.clipboard_auto_pin_enabled;
        next.clipboard_auto_pin_paused = stored.clipboard_auto_pin_paused;
        next.clipboard_auto_pin_shortcut = std::move(stored.clipboard_auto_pin_shortcut);
        next.clipboard_auto_pin_position = std::move(stored.clipboard_auto_pin_position);
        stored = std::move(next);
    }));
    return replaced;
}

Result<AppState> load_app_state_locked()
{
    return app_state_lock().locked([] { return Result<AppState>(read_app_state_file()); });
}

Result<AppState> update_app_state(std::function<void(AppState&)> const& change)
{
    return app_state_lock().locked([&]() -> Result<AppState> {
        AppState state = read_app_state_file();
        // Runs with the lock held, so a slow `change` delays other loads and saves. If the write
        // then fails, the edited record is dropped and the error returned.
        change(state);
        TRY(write_app_state_file(state));
        return state;
    });
}

} // namespace lumvexa
