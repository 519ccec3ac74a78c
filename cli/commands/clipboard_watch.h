/*
 * Describes the clipboard-watch command for the command line, the MCP tool and the request's JSON.
 * parse first takes all its options out of the invocation, then judges their combination: a single
 * action switch, or a shortcut and/or position, which makes the action Configure. The resulting
 * action also supplies the word that submitted prints.
 */
#pragma once

// clipboard-watch: switch, pause or configure clipboard auto pin.

#include "commands/command.h"

#include <vector>

namespace lumvexa::cli {

enum class ClipboardWatchAction {
    On,
    Off,
    Pause,
    Resume,
    Toggle,
    Configure,
};
// The words stand in the order of the enumerators; keep the order when adding one.
LUMVEXA_ENUM_WORDS(ClipboardWatchAction, "on", "off", "pause", "resume", "toggle", "configure")

struct ClipboardWatchRequest {
    // `action` tells how to read the rest: parse leaves `shortcut` and `position` empty unless it
    // is Configure.
    ClipboardWatchAction action = ClipboardWatchAction::Configure;
    std::optional<std::string> shortcut {};
    std::optional<std::string> position {};
};

template<>
struct Command<ClipboardWatchRequest> {
    static constexpr std::string_view WORD = "clipboard-watch";
    static constexpr std::string_view SUMMARY = "Control clipboard auto pin";
    static constexpr bool TAKES_FOCUS = false;

    static constexpr auto FIELDS = json_fields(JsonField { "action", &ClipboardWatchRequest::action },
        JsonField { "shortcut", &ClipboardWatchRequest::shortcut }, JsonField { "position", &ClipboardWatchRequest::position });

    // `action` names no option of its own, and its words include "configure", for which the
    // command line has no switch.
    static constexpr McpArgument ARGUMENTS[] {
        { .key = "action", .value = McpValue::Action, .required = true, .words = EnumWords<ClipboardWatchAction>::words },
        { .key = "shortcut", .value = McpValue::Text, .option = "--shortcut" },
        { .key = "position", .value = McpValue::Text, .option = "--position" },
    };
    static constexpr McpTool TOOL { "lumvexa_clipboard_watch", "Control the user-authorized clipboard auto-pin feature.", ARGUMENTS };

    static Parsed<ClipboardWatchRequest> parse(CliInvocation& invocation)
    {
        // Configure is left out because it follows from --shortcut or --position.
        static constexpr std::array<std::pair<std::string_view, ClipboardWatchAction>, 5> SWITCHES { {
            { "--on", ClipboardWatchAction::On },
            { "--off", ClipboardWatchAction::Off },
            { "--pause", ClipboardWatchAction::Pause },
            { "--resume", ClipboardWatchAction::Resume },
            { "--toggle", ClipboardWatchAction::Toggle },
        } };
        // Collects the switches instead of stopping at the first, so that "--on --off" is noticed
        // and neither is left behind as an unknown argument.
        std::vector<ClipboardWatchAction> given;
        for (auto const& [name, action] : SWITCHES) {
            if (take_switch(invocation, name))
                given.push_back(action);
        }
        ClipboardWatchRequest watch;
        watch.shortcut = TRY(take_option(invocation, "--shortcut"));
        watch.position = TRY(take_option(invocation, "--position"));
        // Runs before the combination checks, so an unknown argument is reported ahead of a
        // conflict between known ones.
        TRY(reject_leftover_arguments(invocation, WORD));
        // Tests whether the options were given, not what they hold.
        bool const configures = watch.shortcut || watch.position;
        if (given.size() > 1)
            return cli_error(std::string(WORD), "invalid_arguments", "Pass only one of --on, --off, --pause, --resume, or --toggle.");
        if (given.size() == 1 && configures)
            return cli_error(std::string(WORD), "invalid_arguments", "Use --shortcut/--position without --on/--off/--pause/--resume/--toggle.");
        // "auto" is accepted beside the PinPosition words, and the position stays text in the
        // request. The shortcut is passed on without a check here.
        if (watch.position && *watch.position != "auto" && !from_word<PinPosition>(*watch.position))
            return cli_error(std::string(WORD), "invalid_position",
                "--position must be auto, top-left, top-right, bottom-left, bottom-right, or center.");
        // At this point there is at most one switch, and none together with --shortcut or
        // --position, so what remains is one action, a configuration or nothing at all.
        if (given.size() == 1) {
            watch.action = given.front();
        } else if (configures) {
            watch.action = ClipboardWatchAction::Configure;
        } else {
            return cli_error(std::string(WORD), "missing_argument", "Pass --on, --off, --pause, --resume, --toggle, --shortcut, or --position.");
        }
        return watch;
    }

    // Gives no workspace, unlike board, which names "free-compare". For --pause the text ends in
    // "auto pin: pause."
    static Submitted submitted(ClipboardWatchRequest const& watch, std::string const&)
    {
        return { std::nullopt, "Updated Lumvexa clipboard auto pin: " + std::string(word(watch.action)) + "." };
    }
};

} // namespace lumvexa::cli
