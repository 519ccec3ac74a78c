#pragma once

// What the command parsers read an argument list with: the invocation, the option readers and the
// value parsers. Every function reports only its first fault; none prints, writes or starts
// anything.

#include "automation/request_values.h"
#include "automation/result.h"

#include <string>
#include <vector>

namespace lumvexa::cli {

struct CliInvocation {
    std::vector<std::string> args; // what is still to be parsed
    std::string base_dir;          // relative paths are joined to it (bytes as the system gave them)
    std::string command;           // the command word once found
    AutomationOptions options;
};

template<typename T>
using Parsed = Expected<T, CliError>;

// Options and global options begin with "--"; nothing else does.
[[nodiscard]] bool begins_option(std::string_view argument);

// The value after args[index], unless there is none or it begins with "--".
Parsed<std::string> take_option_value(CliInvocation const& invocation, size_t index, std::string_view name);

// `value` when it begins with "/", else base + "/" + value (no "/" added after an empty base or
// one ending in "/"). Nothing is normalised.
[[nodiscard]] std::string resolve_cli_path(std::string_view base, std::string_view value);

enum class PathKind {
    Image,
    Folder,
};

[[nodiscard]] bool take_switch(CliInvocation& invocation, std::string_view name);
Parsed<std::optional<std::string>> take_option(CliInvocation& invocation, std::string_view name);
Parsed<std::vector<std::string>> take_image_list(CliInvocation& invocation);
// Fails with "unknown_argument" when anything is left to parse.
Parsed<Done> reject_leftover_arguments(CliInvocation const& invocation, std::string_view command);
Parsed<std::string> resolve_existing_path(std::string_view base, std::string_view value, PathKind kind, std::string_view command);
Parsed<std::string> take_required_path(CliInvocation& invocation, std::string_view name, PathKind kind, std::string_view command);
Parsed<std::optional<std::string>> take_optional_path(CliInvocation& invocation, std::string_view name, PathKind kind);
Parsed<std::vector<std::string>> resolve_image_paths(CliInvocation const& invocation, std::vector<std::string> const& values);
[[nodiscard]] std::string resolve_output_path(std::string_view base, std::string_view value);
// An option whose value is one of the words of E; any other value is the given error.
template<typename E>
Parsed<std::optional<E>> take_word(CliInvocation& invocation, std::string_view name, std::string_view command,
    std::string_view error_code, std::string_view message)
{
    auto value = TRY(take_option(invocation, name));
    if (!value)
        return std::optional<E> {};
    if (auto parsed = from_word<E>(*value))
        return std::optional<E> { *parsed };
    return cli_error(std::string(command), std::string(error_code), std::string(message));
}

Parsed<std::optional<AutomationView>> take_view(CliInvocation& invocation);
Parsed<std::optional<CompareMode>> take_mode(CliInvocation& invocation);
Parsed<uint64_t> parse_limit(std::string_view command, std::string_view text, uint64_t maximum);
Parsed<bool> parse_sync_pan(std::string_view text);
Parsed<bool> parse_bool_value(std::string_view command, std::string_view option, std::string_view text);
Parsed<WindowSize> parse_size(std::string_view text);
Parsed<double> parse_opacity(std::string_view text);
Parsed<double> parse_zoom(std::string_view text);

} // namespace lumvexa::cli
