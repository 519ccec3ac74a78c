#pragma once

// The shared state of clipboard auto-pin: its settings as applied from "state.json" and the
// progress of the pasteboard watcher, guarded by one lock. Start-up creates one controller and
// keeps it in App::clipboard_auto_pin. Any thread; touches no GTK.

#include "commands/state/app_state.h"
#include "core/json.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

// Where a new auto pin appears; the first five are the corners and the centre of the screen,
// "auto" is at the mouse pointer.
enum class AutoPinPosition {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Center,
    Auto,
};

[[nodiscard]] std::string_view auto_pin_position_word(AutoPinPosition position);
// One of the six words exactly; any other text, the empty one included, is top-right.
[[nodiscard]] AutoPinPosition parse_auto_pin_position(std::string_view word);

// The legal revision the user must have accepted before clipboard auto-pin may listen.
inline constexpr std::string_view REQUIRED_LEGAL_REVISION = "2026-07-01";

// True when `accepted`, trimmed of white space, is not empty and does not sort before the required
// revision (byte order).
[[nodiscard]] bool meets_required_legal_revision(std::string_view accepted);

// The settings as auto-pin may use them: switched off and not paused while the accepted legal
// revision does not meet the required one.
[[nodiscard]] AppState gate_auto_pin_settings(AppState state);

// The stored form of a shortcut: symbols and synonyms to "Option", "Command", "Ctrl", "Alt" and
// "Shift", other keys in ASCII upper case, joined by "+" in the order typed. Blank text gives the
// default shortcut; text of only "+" signs gives the empty text.
[[nodiscard]] std::string normalize_shortcut(std::string_view shortcut);

// A snapshot of the controller, the answer of the auto-pin commands.
struct ClipboardAutoPinStatus {
    bool enabled { false };
    bool paused { false };
    std::string shortcut;
    AutoPinPosition position { AutoPinPosition::BottomRight };
    std::optional<uint64_t> last_observed_change_id;
    std::optional<uint64_t> last_processed_change_id;
    std::optional<uint64_t> last_pinned_at; // milliseconds since the Unix epoch
    std::optional<std::string> error;

    bool operator==(ClipboardAutoPinStatus const&) const = default;
};

// The status as its JSON object: enabled, paused, shortcut, position, the three numbers and the
// error (null when absent).
[[nodiscard]] Json auto_pin_status_json(ClipboardAutoPinStatus const& status);

class ClipboardAutoPinController {
public:
    struct Fields {
        std::optional<uint64_t> last_observed_change_id;
        std::optional<uint64_t> last_processed_change_id;
        std::optional<uint64_t> last_pinned_at;
        std::string shortcut { DEFAULT_AUTO_PIN_SHORTCUT };
        std::deque<std::string> recent_change_keys;
        std::deque<std::string> recent_content_keys;
        std::optional<std::string> error;
        uint32_t pin_sequence { 0 };
        bool enabled { false };
        bool paused { false };
        bool watcher_started { false };
        AutoPinPosition position { AutoPinPosition::BottomRight };
    };

    // Starts switched off and not paused, with the default shortcut and bottom-right placement,
    // until start-up applies the stored settings.
    ClipboardAutoPinController() = default;
    ClipboardAutoPinController(ClipboardAutoPinController const&) = delete;
    ClipboardAutoPinController& operator=(ClipboardAutoPinController const&) = delete;

    // Runs `work` on the fields under the controller's lock. Never hold it across files, events,
    // the shortcut service or the main thread.
    template<typename Work>
    decltype(auto) locked(Work&& work)
    {
        std::lock_guard const guard(m_mutex);
        return work(m_fields);
    }

private:
    std::mutex m_mutex;
    Fields m_fields;
};

// The status built from the fields; the caller holds the lock.
[[nodiscard]] ClipboardAutoPinStatus auto_pin_status_snapshot(ClipboardAutoPinController::Fields const& fields);

// A snapshot taken under the controller's lock.
[[nodiscard]] ClipboardAutoPinStatus read_auto_pin_status(ClipboardAutoPinController& controller);

// Copies the four auto-pin settings of `state` into the controller: enabled, paused, the
// normalised shortcut and the parsed position. Callers pass gated settings.
void apply_auto_pin_settings(ClipboardAutoPinController& controller, AppState const& state);

// Auto-pin acts only while enabled and not paused. Takes the lock.
[[nodiscard]] bool is_auto_pin_listening(ClipboardAutoPinController& controller);

} // namespace lumvexa
