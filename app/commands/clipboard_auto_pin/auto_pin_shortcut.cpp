/*
 * Turns the text of a shortcut into modifier bits and one key name, grabs it from the desktop, and
 * acts when it is pressed. Text is normalised and split at "+"; a part that is not a modifier is
 * taken for the key and looked up. Whether a modifier is present is a separate check, which the
 * parse does not repeat. A press is compared with the controller's current text, parsed anew, so a
 * changed shortcut counts at once.
 */
#include "commands/clipboard_auto_pin/auto_pin_shortcut.h"

#include "command_interface/app.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumvexa {

namespace {

// Matches the normalised spelling exactly, so "ctrl" is not found. Nothing returned means that the
// part is a key, known or not.
std::optional<uint8_t> modifier_of(std::string_view part)
{
    if (part == "Ctrl")
        return ParsedShortcut::Ctrl;
    if (part == "Alt" || part == "Option")
        return ParsedShortcut::Alt;
    if (part == "Shift")
        return ParsedShortcut::Shift;
    if (part == "Command")
        return ParsedShortcut::Super;
    return std::nullopt;
}

// Key words as the normalised text spells them (upper case), and their keysym names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> NAMED_KEYS { {
    { "SPACE", "space" },
    { "ENTER", "Return" },
    { "RETURN", "Return" },
    { "ESCAPE", "Escape" },
    { "ESC", "Escape" },
    { "TAB", "Tab" },
    { "BACKSPACE", "BackSpace" },
    { "DELETE", "Delete" },
    { "INSERT", "Insert" },
    { "HOME", "Home" },
    { "END", "End" },
    { "PAGEUP", "Page_Up" },
    { "PAGEDOWN", "Page_Down" },
    { "ARROWUP", "Up" },
    { "ARROWDOWN", "Down" },
    { "ARROWLEFT", "Left" },
    { "ARROWRIGHT", "Right" },
    { "UP", "Up" },
    { "DOWN", "Down" },
    { "LEFT", "Left" },
    { "RIGHT", "Right" },
    { "-", "minus" },
    { "=", "equal" },
    { "[", "bracketleft" },
    { "]", "bracketright" },
    { "\\", "backslash" },
    { ";", "semicolon" },
    { "'", "apostrophe" },
    { ",", "comma" },
    { ".", "period" },
    { "/", "slash" },
} };

// Expects the upper-case form that normalising gives: "A" becomes "a", "7" stays "7", "ESC" and
// "ESCAPE" both become "Escape". Nothing returned means an unknown key.
std::optional<std::string> keysym_of(std::string_view key)
{
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        return std::string(1, char(key[0] - 'A' + 'a'));
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return std::string(key);
    if (key == "`")
        return "grave";
    if (key == "*")
        return "asterisk";
    // The length admits one or two digits, so the number cannot overflow. A lone "F" was already
    // taken as a letter above.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int number = 0;
        for (char const c : key.substr(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            number = number * 10 + (c - '0');
        }
        // "F5" and "F35" pass; "F0", "F05" and "F36" do not. The first digit is tested apart
        // because "05" would otherwise count as 5.
        if (key[1] != '0' && number >= 1 && number <= 35)
            return std::string(key);
        return std::nullopt;
    }
    for (auto const& [word, keysym] : NAMED_KEYS) {
        if (word == key)
            return std::string(keysym);
    }
    return std::nullopt;
}

// The parts are views into `text`, which must outlive them. Empty parts are kept: "Ctrl+" gives
// "Ctrl" and "", and an empty text gives one empty part.
std::vector<std::string_view> split_parts(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        size_t const end = text.find('+', at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            return parts;
        at = end + 1;
    }
}

} // namespace

Result<void> check_shortcut_parts(std::string_view normalised)
{
    auto const parts = split_parts(normalised);
    bool modifier = false, key = false;
    // Whatever is not a modifier counts as a key here. "Ctrl+é" therefore passes, and
    // parse_shortcut() is what refuses it.
    for (auto const part : parts)
        (modifier_of(part) ? modifier : key) = true;
    if (parts.size() < 2 || !modifier || !key)
        return error(std::string(SHORTCUT_NEEDS_MODIFIER_AND_KEY_TEXT));
    return {};
}

// Normalises by itself, so stored or typed text can be passed as it is. A key without a modifier
// is accepted; callers that need one use check_shortcut_parts() first.
Result<ParsedShortcut> parse_shortcut(std::string_view text)
{
    auto const normalised = normalize_shortcut(text);
    ParsedShortcut parsed;
    std::optional<std::string_view> key;
    for (auto const part : split_parts(normalised)) {
        if (part.empty())
            continue;
        if (auto const modifier = modifier_of(part)) {
            // Naming a modifier twice, or both Alt and Option, sets the same bit and is no error.
            parsed.modifiers |= *modifier;
            continue;
        }
        // Names both keys in the order typed: "Ctrl+A+B" reports (A, B).
        if (key)
            return error("Invalid shortcut: more than one key (" + std::string(*key) + ", " + std::string(part) + ")");
        key = part;
    }
    if (!key)
        return error(std::string("Invalid shortcut: no key"));
    auto keysym = keysym_of(*key);
    if (!keysym)
        return error("Invalid shortcut: unknown key \"" + std::string(*key) + "\"");
    parsed.key = std::move(*keysym);
    return parsed;
}

Result<void> register_auto_pin_shortcut(App& app, bool enabled, std::string_view text)
{
    // Comes before the parse, so that switching off works even when the stored text is not a valid
    // shortcut.
    if (!enabled) {
        if (app.global_shortcut)
            app.global_shortcut->release();
        return {};
    }
    auto const parsed = TRY(parse_shortcut(text));
    if (!app.global_shortcut)
        return error(std::string("Global shortcuts are not available."));
    return app.global_shortcut->grab(parsed);
}

void handle_global_shortcut(App& app, ParsedShortcut const& pressed)
{
    auto const controller = app.clipboard_auto_pin;
    if (!controller)
        return;
    // A copy of the status, so the toggle below runs without the controller's lock being held
    // here.
    auto const status = read_auto_pin_status(*controller);
    if (!status.enabled)
        return;
    auto const configured = parse_shortcut(status.shortcut);
    // Text that does not parse matches no press. The toggle's answer has no receiver here; the
    // windows learn the new state from its events.
    if (configured && *configured == pressed)
        (void)toggle_auto_pin_paused(app, *controller);
}

} // namespace lumvexa
