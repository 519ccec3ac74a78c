/*
 * Changes clipboard auto-pin in one order: refuse what is not allowed, grab the shortcut, write
 * the record, copy its gated form into the controller, then tell the windows and the tray. The
 * checks and the grab come before the write, so a refusal there leaves the stored record as it
 * was. The file is the lasting copy of the settings and the controller the one in force; the two
 * differ while the terms are not accepted. Start-up follows its own path, which logs a failed step
 * and goes on to the next.
 */
#include "commands/clipboard_auto_pin/auto_pin_operations.h"

#include "command_interface/app.h"
#include "command_interface/desktop_service.h"
#include "command_interface/events.h"
#include "command_interface/window_control.h"
#include "commands/clipboard_auto_pin/auto_pin_menus.h"
#include "commands/clipboard_auto_pin/auto_pin_shortcut.h"
#include "commands/clipboard_auto_pin/pasteboard_watcher.h"
#include "core/text.h"

#include <cstdio>
#include <functional>

namespace lumvexa {

namespace {

// The record with `change` as written; when the write fails, as it would have been (the change
// then lasts until the application restarts).
AppState change_state(std::function<void(AppState&)> const& change)
{
    // `change` may run a second time below, on a freshly read record, so it has to be repeatable:
    // assign fixed values, do not toggle or append.
    if (auto written = update_app_state(change))
        return written.release_value();
    AppState state = read_app_state_file();
    change(state);
    return state;
}

// Applies the written record and answers the status; the baseline when auto-pin starts listening.
ClipboardAutoPinStatus apply_written(App& app, ClipboardAutoPinController& controller, AppState const& written)
{
    // Read before the new settings go in, since applying them overwrites the state this compares
    // with.
    bool const was_listening = is_auto_pin_listening(controller);
    apply_auto_pin_settings(controller, gate_auto_pin_settings(written));
    // Only the step from not listening to listening takes a baseline. Taking it again while
    // already listening, say on a change of position, would mark as seen a clipboard change still
    // waiting to be handled.
    if (!was_listening && is_auto_pin_listening(controller))
        return reset_pasteboard_baseline(app, controller);
    return read_auto_pin_status(controller);
}

ClipboardAutoPinStatus announce(App& app, ClipboardAutoPinStatus status)
{
    // A tray that fails to refresh does not turn the answer into an error: by now the setting is
    // in force.
    emit_auto_pin_status(app, status);
    (void)refresh_auto_pin_tray(app);
    return status;
}

bool is_blank(std::string_view text)
{
    // A text of spaces alone counts as blank, so "   " gets the default shortcut just as "" does.
    return trim_unicode_whitespace(text).empty();
}

} // namespace

bool legal_terms_accepted()
{
    // Asks the file on each call, not the controller, which knows only the gated result.
    return meets_required_legal_revision(read_app_state_file().accepted_legal_revision);
}

void emit_auto_pin_status(App& app, ClipboardAutoPinStatus const& status)
{
    if (app.events)
        app.events->emit_all(AUTO_PIN_STATUS_EVENT, auto_pin_status_json(status));
}

void notify_while_main_hidden(App& app, std::string const& text)
{
    // Without a window service the visibility is unknown, and then nothing is notified.
    if (app.desktop && app.windows && !app.windows->is_window_visible(MAIN_WINDOW_LABEL))
        app.desktop->notify(text);
}

Result<ClipboardAutoPinStatus> set_auto_pin_enabled(App& app, ClipboardAutoPinController& controller, bool enabled)
{
    AppState const stored = read_app_state_file();
    // Only switching on needs the terms; switching off must work in any state.
    if (enabled && !meets_required_legal_revision(stored.accepted_legal_revision))
        return error(std::string(AUTO_PIN_TERMS_NOT_ACCEPTED_TEXT));
    bool const blank_shortcut = is_blank(stored.clipboard_auto_pin_shortcut);
    // The view points into `stored`, which therefore has to live through this call. When switching
    // off, the text is not parsed at all and the grab is released.
    TRY(register_auto_pin_shortcut(app, enabled, blank_shortcut ? DEFAULT_AUTO_PIN_SHORTCUT : std::string_view(stored.clipboard_auto_pin_shortcut)));

    auto const written = change_state([&](AppState& state) {
        state.clipboard_auto_pin_enabled = enabled;
        // Tested again on the record being written, as it may have changed since `stored` was
        // read. Switching off leaves a blank shortcut blank.
        if (enabled && is_blank(state.clipboard_auto_pin_shortcut))
            state.clipboard_auto_pin_shortcut = DEFAULT_AUTO_PIN_SHORTCUT;
    });
    auto const status = announce(app, apply_written(app, controller, written));
    TRY(spawn_pasteboard_watcher(app, controller));
    return status;
}

Result<ClipboardAutoPinStatus> set_auto_pin_paused(App& app, ClipboardAutoPinController& controller, bool paused)
{
    // Pausing needs no terms, as it can only stop the listening.
    if (!paused && !legal_terms_accepted())
        return error(std::string(AUTO_PIN_TERMS_NOT_ACCEPTED_TEXT));
    auto const written = change_state([&](AppState& state) { state.clipboard_auto_pin_paused = paused; });
    // Does the steps of announce() by hand, because the toast has to follow the status event.
    auto const status = apply_written(app, controller, written);
    emit_auto_pin_status(app, status);
    // This is the gated status: with the file saying on but the terms not accepted, the pause is
    // stored and the status sent, but no toast or notification follows.
    if (status.enabled) {
        if (app.events)
            app.events->emit_all(AUTO_PIN_TOAST_EVENT, status.paused ? "settings.autoPinToastPaused" : "settings.autoPinToastListening");
        notify_while_main_hidden(app, std::string(auto_pin_status_line(status, current_interface_language())));
    }
    (void)refresh_auto_pin_tray(app);
    return status;
}

Result<ClipboardAutoPinStatus> toggle_auto_pin_paused(App& app, ClipboardAutoPinController& controller)
{
    // Looks at the pause flag alone, so toggling while auto-pin is off stores a pause too. The
    // flag is copied out and the lock dropped before the call below, which works on the same
    // controller.
    bool const paused = controller.locked([](auto const& fields) { return fields.paused; });
    return set_auto_pin_paused(app, controller, !paused);
}

Result<ClipboardAutoPinStatus> set_auto_pin_shortcut(App& app, ClipboardAutoPinController& controller, std::string_view shortcut)
{
    auto const normalised = normalize_shortcut(shortcut);
    // Needed besides the parse below, which accepts a key without a modifier, such as "K".
    TRY(check_shortcut_parts(normalised));
    // Checked even while auto-pin is off, so that switching it on later cannot fail on it.
    TRY(parse_shortcut(normalised));
    // Taken from the controller, so a file that says on without accepted terms grabs nothing.
    bool const enabled = controller.locked([](auto const& fields) { return fields.enabled; });
    TRY(register_auto_pin_shortcut(app, enabled, normalised));
    auto const written = change_state([&](AppState& state) { state.clipboard_auto_pin_shortcut = normalised; });
    return announce(app, apply_written(app, controller, written));
}

Result<ClipboardAutoPinStatus> set_auto_pin_position(App& app, ClipboardAutoPinController& controller, std::string_view position)
{
    // Parsing and spelling again leaves only known words for the file: "middle" falls back and is
    // stored as "top-right".
    auto const word = auto_pin_position_word(parse_auto_pin_position(position));
    auto const written = change_state([&](AppState& state) { state.clipboard_auto_pin_position = word; });
    return announce(app, apply_written(app, controller, written));
}

void start_clipboard_auto_pin(App& app, AppState const& settings)
{
    auto const controller = app.clipboard_auto_pin;
    if (!controller)
        return;
    // Gating is not done here; the caller passes settings that have been through
    // gate_auto_pin_settings().
    apply_auto_pin_settings(*controller, settings);
    // The baseline precedes the watcher, so that the watcher does not take what was on the
    // clipboard before start-up for a new copy.
    if (is_auto_pin_listening(*controller))
        emit_auto_pin_status(app, reset_pasteboard_baseline(app, *controller));
    if (auto started = spawn_pasteboard_watcher(app, *controller); !started)
        std::fprintf(stderr, "%s\n", started.error().c_str());
    // Read back from the controller, so the grab follows the settings in force. `enabled` is true
    // while paused as well: the shortcut has to work then, as it is what resumes.
    auto const status = read_auto_pin_status(*controller);
    if (auto registered = register_auto_pin_shortcut(app, status.enabled, status.shortcut); !registered)
        std::fprintf(stderr, "Failed to register the auto-pin shortcut: %s\n", registered.error().c_str());
    if (auto refreshed = refresh_auto_pin_tray(app); !refreshed)
        std::fprintf(stderr, "Failed to build the auto-pin tray menu: %s\n", refreshed.error().c_str());
}

} // namespace lumvexa
