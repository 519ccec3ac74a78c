/*
 * Parsing makes three passes over one argument list: find the command word, pull out the global
 * options, then give what is left to the matching entry of COMMANDS. The passes share the
 * invocation and edit it in place, so its argument list shrinks while its command and options fill
 * up. The command word has to be found first because errors in the global options carry it. The
 * first failure returns at once and leaves the invocation partly edited.
 */
#include "automation/arguments.h"

#include "automation/json_text.h"
#include "automation/system.h"

namespace lumvexa::cli {

namespace {

bool is_flag(std::string_view argument)
{
    return argument == "--json" || argument == "--wait" || argument == "--no-wait" || argument == "--focus"
        || argument == "--no-focus";
}

// "show, compare, ..., clipboard-watch"
std::string command_words()
{
    std::string words;
    for (auto const& command : COMMANDS)
        words += (words.empty() ? "" : ", ") + std::string(command.word);
    return words;
}

} // namespace

Parsed<AutomationRequest> parse_cli_arguments(CliInvocation& invocation)
{
    auto& args = invocation.args;
    auto const missing_command = [] { return cli_error("unknown", "missing_command", "Expected one of: " + command_words() + "."); };
    if (args.empty())
        return missing_command();

    // 1. Find the command word: global options (and the values of --label and --output-dir) first.
    size_t i = 0;
    // The values of --label and --output-dir are stepped over unread, so `--output-dir show
    // compare` finds compare, not show. With `--label` as the last argument, i lands past the end
    // and the result is missing_command.
    for (;;) {
        if (i >= args.size())
            return missing_command();
        std::string const& argument = args[i];
        if (is_flag(argument)) {
            i += 1;
        } else if (argument == "--label" || argument == "--output-dir") {
            i += 2;
        } else if (begins_option(argument)) {
            return cli_error("unknown", "unknown_argument", "Unknown global argument before command: " + argument);
        } else {
            break;
        }
    }
    invocation.command = args[i];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));

    // 2. Read the global options wherever they stand; keep everything else in order.
    std::vector<std::string> kept;
    auto& options = invocation.options;
    // args must stay whole during this loop, because take_option_value gets the invocation and the
    // index j. A repeated option overwrites the earlier one.
    for (size_t j = 0; j < args.size(); ++j) {
        std::string const& argument = args[j];
        if (argument == "--json") {
            options.json = true;
        } else if (argument == "--wait") {
            options.wait = true;
        } else if (argument == "--no-wait") {
            options.wait = false;
        } else if (argument == "--focus") {
            options.focus = true;
        } else if (argument == "--no-focus") {
            options.focus = false;
        } else if (argument == "--label") {
            options.label = TRY(take_option_value(invocation, j, "--label"));
            ++j;
        } else if (argument == "--output-dir") {
            std::string const path = resolve_cli_path(invocation.base_dir, TRY(take_option_value(invocation, j, "--output-dir")));
            // Only something that exists and is not a directory is refused. A path without a
            // status passes, so the directory may be created later.
            if (auto const status = file_status(path); status && !S_ISDIR(status->st_mode)) {
                auto error = cli_error(invocation.command, "invalid_output_dir", "--output-dir must be a directory.");
                error.path = lossy_utf8(path);
                return error;
            }
            options.output_dir = lossy_utf8(path);
            ++j;
        } else {
            kept.push_back(argument);
        }
    }
    args = std::move(kept);

    // 3. The command's own options.
    for (auto const& command : COMMANDS) {
        if (invocation.command == command.word) {
            auto body = TRY(command.parse(invocation));
            return AutomationRequest { invocation.options, std::move(body) };
        }
    }
    // Reached after the global options are read, so a bad --output-dir is reported before an
    // unknown command.
    return cli_error(invocation.command, "unknown_command", "Unknown Lumvexa CLI command: " + invocation.command);
}

} // namespace lumvexa::cli
