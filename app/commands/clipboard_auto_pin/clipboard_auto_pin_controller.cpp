/*
 * Converts auto-pin settings between their stored text and the form the controller holds, and
 * gives out consistent copies of that form. Stored settings are gated by legal revision first,
 * then apply_auto_pin_settings normalises and parses them and writes them in one locked step.
 * Readers copy the fields under the same lock and build JSON from the copy after releasing it.
 */
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"

#include "core/text.h"

#include <array>
#include <vector>

namespace lumvexa {

namespace {

// Indexed by AutoPinPosition, so the order must match the enum: "center" is entry 4, as Center is
// value 4.
constexpr std::array<std::string_view, 6> POSITION_WORDS = { "top-left", "top-right", "bottom-left", "bottom-right", "center", "auto" };

// The search goes on behind the inserted text, so a replacement is never scanned again. `from`
// must not be empty, or the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Compares ASCII only. The bytes of a multi-byte UTF-8 character never match, so such a character
// is not split.
bool is_separator(char c)
{
    return c == '+' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string ascii_lower(std::string text)
{
    for (auto& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

// Each word returned here maps to itself when passed in again, which keeps normalising a stored
// shortcut stable. An unknown token is only upper-cased: "f5" gives "F5", and "é" stays as it is.
std::string token_word(std::string const& token)
{
    auto const lower = ascii_lower(token);
    if (lower == "cmd" || lower == "meta" || lower == "super" || lower == "command")
        return "Command";
    if (lower == "ctrl" || lower == "control")
        return "Ctrl";
    if (lower == "alt")
        return "Alt";
    if (lower == "shift")
        return "Shift";
    if (lower == "option")
        return "Option";
    std::string upper = token;
    for (auto& c : upper)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return upper;
}

} // namespace

std::string_view auto_pin_position_word(AutoPinPosition position)
{
    return POSITION_WORDS[static_cast<size_t>(position)];
}

AutoPinPosition parse_auto_pin_position(std::string_view word)
{
    for (size_t i = 0; i < POSITION_WORDS.size(); ++i) {
        if (POSITION_WORDS[i] == word)
            return static_cast<AutoPinPosition>(i);
    }
    // This fallback differs from the BottomRight a new controller starts with.
    return AutoPinPosition::TopRight;
}

bool meets_required_legal_revision(std::string_view accepted)
{
    auto const trimmed = trim_unicode_whitespace(accepted);
    // Byte order follows time order only while revisions keep a fixed-width, zero-padded form:
    // month "10" sorts after "07", but would sort before "7".
    return !trimmed.empty() && trimmed >= REQUIRED_LEGAL_REVISION;
}

// Works on its own copy, so the caller's state keeps the user's choices; shortcut and position
// pass through unchanged.
AppState gate_auto_pin_settings(AppState state)
{
    if (!meets_required_legal_revision(state.accepted_legal_revision)) {
        state.clipboard_auto_pin_enabled = false;
        state.clipboard_auto_pin_paused = false;
    }
    return state;
}

std::string normalize_shortcut(std::string_view shortcut)
{
    auto const trimmed = trim_unicode_whitespace(shortcut);
    if (trimmed.empty())
        return std::string(DEFAULT_AUTO_PIN_SHORTCUT);
    std::string text(trimmed);
    // The added "+" parts a symbol from what follows: "⌥⌘A" becomes "Option+Command+A". One left
    // at the end is dropped by the loop below.
    text = replace_all(std::move(text), "⌥", "Option+");
    text = replace_all(std::move(text), "⌘", "Command+");
    text = replace_all(std::move(text), "⌃", "Ctrl+");
    text = replace_all(std::move(text), "⇧", "Shift+");

    std::string result;
    // Runs of separators count as one, so "cmd + shift + k" yields three tokens and
    // "Command+Shift+K". Duplicates are kept.
    for (size_t at = 0; at < text.size();) {
        if (is_separator(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        if (!result.empty())
            result += '+';
        result += token_word(text.substr(at, end - at));
        at = end;
    }
    return result;
}

Json auto_pin_status_json(ClipboardAutoPinStatus const& status)
{
    auto const optional = [](auto const& value) { return value ? Json(*value) : Json(nullptr); };
    return Json {
        { "enabled", status.enabled },
        { "paused", status.paused },
        { "shortcut", status.shortcut },
        { "position", auto_pin_position_word(status.position) },
        { "last_observed_change_id", optional(status.last_observed_change_id) },
        { "last_processed_change_id", optional(status.last_processed_change_id) },
        { "last_pinned_at", optional(status.last_pinned_at) },
        { "error", optional(status.error) },
    };
}

ClipboardAutoPinStatus auto_pin_status_snapshot(ClipboardAutoPinController::Fields const& fields)
{
    // Filled by position, so the order must follow the struct's declaration; swapping the two
    // flags or the two change ids would still compile.
    return ClipboardAutoPinStatus {
        fields.enabled,
        fields.paused,
        fields.shortcut,
        fields.position,
        fields.last_observed_change_id,
        fields.last_processed_change_id,
        fields.last_pinned_at,
        fields.error,
    };
}

ClipboardAutoPinStatus read_auto_pin_status(ClipboardAutoPinController& controller)
{
    return controller.locked([](auto const& fields) { return auto_pin_status_snapshot(fields); });
}

void apply_auto_pin_settings(ClipboardAutoPinController& controller, AppState const& state)
{
    // Text work is done before locking, so the lock covers only the four assignments. Watcher
    // progress and the error are left alone.
    auto shortcut = normalize_shortcut(state.clipboard_auto_pin_shortcut);
    auto const position = parse_auto_pin_position(state.clipboard_auto_pin_position);
    controller.locked([&](auto& fields) {
        fields.enabled = state.clipboard_auto_pin_enabled;
        fields.paused = state.clipboard_auto_pin_paused;
        fields.shortcut = std::move(shortcut);
        fields.position = position;
    });
}

bool is_auto_pin_listening(ClipboardAutoPinController& controller)
{
    return controller.locked([](auto const& fields) { return fields.enabled && !fields.paused; });
}

} // namespace lumvexa
