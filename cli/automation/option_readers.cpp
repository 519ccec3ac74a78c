/*
 * Reads option values out of a command's argument list and turns them into checked paths, numbers
 * and switches. The take_ functions remove what they recognise from invocation.args, so each call
 * changes what later ones see, and reject_leftover_arguments belongs after all of them: whatever
 * remains is unknown. The parse_ functions work on text already taken and touch no shared state.
 * Failures come back as errors with a command, a code and a message, and TRY passes them straight
 * up to the caller.
 */
#include "automation/option_readers.h"

#include "automation/json_text.h"
#include "automation/system.h"

#include <algorithm>
#include <cstdlib>

namespace lumvexa::cli {

namespace {

// Digits with at most one leading "+", within `maximum`.
std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t maximum)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        uint64_t const digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before it can happen: value * 10 + digit stays within `maximum`
        // exactly when this comparison fails. With 4294967295 and value 429496729, digit 5 gives a
        // bound of 429496729 and passes, while digit 6 gives 429496728 and is refused. `maximum`
        // must be at least 9, or the unsigned subtraction could wrap.
        if (value > (maximum - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        // Setting bit 0x20 folds ASCII upper case to lower case. This is exact only because the
        // words compared against consist of letters.
        return (x | 0x20) == (y | 0x20);
    });
}

// A decimal number with optional sign, point and exponent, or inf, infinity or nan in any case.
std::optional<double> parse_number(std::string_view text)
{
    std::string_view body = text;
    if (body.starts_with('+') || body.starts_with('-'))
        body.remove_prefix(1);
    bool const special = equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")
        || equals_ignoring_case(body, "nan");
    // The form is checked by hand because strtod alone would also take leading blanks, hexadecimal
    // numbers and trailing text.
    if (!special) {
        size_t i = 0, digits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9')
            ++i, ++digits;
        if (i < body.size() && body[i] == '.') {
            ++i;
            while (i < body.size() && body[i] >= '0' && body[i] <= '9')
                ++i, ++digits;
        }
        // Digits on either side of the point will do: "5." and ".5" pass, "." does not.
        if (digits == 0)
            return std::nullopt;
        if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
            ++i;
            if (i < body.size() && (body[i] == '+' || body[i] == '-'))
                ++i;
            size_t exponent_digits = 0;
            while (i < body.size() && body[i] >= '0' && body[i] <= '9')
                ++i, ++exponent_digits;
            if (exponent_digits == 0)
                return std::nullopt;
        }
        if (i != body.size())
            return std::nullopt;
    }
    // strtod needs a null-terminated string, which a view does not promise, hence the copy. A
    // number too large for a double, such as 1e400, becomes infinity here, so range checks are
    // left to the callers.
    std::string const plain(text.starts_with('+') ? text.substr(1) : text);
    return std::strtod(plain.c_str(), nullptr);
}

} // namespace

// Only looks at the argument after `index` and removes nothing. A following option counts as a
// missing value, so in "--view --mode" the second word is not swallowed as the value of the first.
Parsed<std::string> take_option_value(CliInvocation const& invocation, size_t index, std::string_view name)
{
    if (index + 1 < invocation.args.size()) {
        std::string const& next = invocation.args[index + 1];
        if (!begins_option(next))
            return next;
    }
    return cli_error(invocation.command, "missing_value", std::string(name) + " requires a value.");
}

// Joins text only: "/w" and "a/../b.png" give "/w/a/../b.png", with nothing normalised and no file
// looked up. An absolute value ignores the base, and an empty base leaves the value relative.
std::string resolve_cli_path(std::string_view base, std::string_view value)
{
    if (value.starts_with('/'))
        return std::string(value);
    std::string path(base);
    if (!path.empty() && !path.ends_with('/'))
        path += '/';
    path += value;
    return path;
}

// A single dash does not begin an option, so negative numbers such as "-1" can be given as values.
bool begins_option(std::string_view argument)
{
    return argument.starts_with("--");
}

bool take_switch(CliInvocation& invocation, std::string_view name)
{
    auto& args = invocation.args;
    // Removes every occurrence, so a repeated switch has the same effect as one and leaves nothing
    // behind to be rejected.
    auto const removed = std::erase(args, name);
    return removed > 0;
}

// Takes the first occurrence only. A repeated option stays in the list, where
// reject_leftover_arguments will report it unless it is taken again.
Parsed<std::optional<std::string>> take_option(CliInvocation& invocation, std::string_view name)
{
    auto& args = invocation.args;
    auto const found = std::find(args.begin(), args.end(), name);
    if (found == args.end())
        return std::optional<std::string> {};
    size_t const index = static_cast<size_t>(found - args.begin());
    // Runs before the erase, so a missing value leaves the arguments untouched. Success also
    // guarantees that a second element exists, which keeps found + 2 within the list.
    std::string value = TRY(take_option_value(invocation, index, name));
    args.erase(found, found + 2);
    return std::optional<std::string> { std::move(value) };
}

Parsed<std::vector<std::string>> take_image_list(CliInvocation& invocation)
{
    auto& args = invocation.args;
    auto const found = std::find(args.begin(), args.end(), "--images");
    if (found == args.end())
        return std::vector<std::string> {};
    // The list ends at the next option, so the order of calls matters: in "--images a.png --flag
    // b.png", taking --flag first makes b.png part of the list, while otherwise it is left over.
    auto const end = std::find_if(found + 1, args.end(), [](std::string const& a) { return begins_option(a); });
    // A bare --images is an error, so an empty result means the option was absent.
    if (end == found + 1)
        return cli_error(invocation.command, "missing_value", "--images requires at least one path.");
    std::vector<std::string> values(found + 1, end);
    args.erase(found, end);
    return values;
}

Parsed<Done> reject_leftover_arguments(CliInvocation const& invocation, std::string_view command)
{
    if (invocation.args.empty())
        return Done {};
    return cli_error(std::string(command), "unknown_argument", "Unknown argument: " + invocation.args.front());
}

Parsed<std::string> resolve_existing_path(std::string_view base, std::string_view value, PathKind kind, std::string_view command)
{
    std::string const path = resolve_cli_path(base, value);
    auto const status = file_status(path);
    // `status` is tested first because it is empty when the lookup fails and must not be
    // dereferenced then.
    bool const fits = status && (kind == PathKind::Image ? S_ISREG(status->st_mode) : S_ISDIR(status->st_mode));
    if (!fits) {
        // A folder, FIFO, socket or device in the place of an image exists: saying it does not
        // would send the user looking for it.
        auto error = cli_error(std::string(command), "path_not_found",
            kind == PathKind::Image ? (status ? "Image path is not a regular file." : "Image path does not exist.")
                                    : "Directory path does not exist.");
        // The lookup used the raw bytes; the reported path is made valid UTF-8, which write_json
        // requires of strings.
        error.path = lossy_utf8(path);
        return error;
    }
    return lossy_utf8(path);
}

Parsed<std::string> take_required_path(CliInvocation& invocation, std::string_view name, PathKind kind, std::string_view command)
{
    auto value = TRY(take_option(invocation, name));
    // An absent option gives missing_argument here, whereas one present without a value has
    // already failed with missing_value inside take_option.
    if (!value)
        return cli_error(std::string(command), "missing_argument", std::string(name) + " is required.");
    return resolve_existing_path(invocation.base_dir, *value, kind, command);
}

Parsed<std::optional<std::string>> take_optional_path(CliInvocation& invocation, std::string_view name, PathKind kind)
{
    auto value = TRY(take_option(invocation, name));
    if (!value)
        return std::optional<std::string> {};
    return std::optional<std::string> { TRY(resolve_existing_path(invocation.base_dir, *value, kind, invocation.command)) };
}

// Keeps the order and any duplicates of `values`; the first path that does not fit ends the loop
// with its error.
Parsed<std::vector<std::string>> resolve_image_paths(CliInvocation const& invocation, std::vector<std::string> const& values)
{
    std::vector<std::string> paths;
    for (auto const& value : values)
        paths.push_back(TRY(resolve_existing_path(invocation.base_dir, value, PathKind::Image, invocation.command)));
    return paths;
}

// Unlike resolve_existing_path, this does not look at the file system, so the path may name
// something yet to be created.
std::string resolve_output_path(std::string_view base, std::string_view value)
{
    return lossy_utf8(resolve_cli_path(base, value));
}

Parsed<std::optional<AutomationView>> take_view(CliInvocation& invocation)
{
    return take_word<AutomationView>(invocation, "--view", "unknown", "invalid_view", "--view must be fit, actual, or center.");
}

Parsed<std::optional<CompareMode>> take_mode(CliInvocation& invocation)
{
    return take_word<CompareMode>(invocation, "--mode", "unknown", "invalid_mode",
        "--mode must be side-by-side, difference, or overlay.");
}

Parsed<uint64_t> parse_limit(std::string_view command, std::string_view text, uint64_t maximum)
{
    // Parsed against the widest range rather than `maximum`, so that a number that is merely too
    // large gets the message naming the bounds. With a maximum of 100, "101" and "0" report the
    // range, while "-1" and "ten" report that an integer is needed.
    auto const value = parse_unsigned(text, UINT64_MAX);
    if (!value)
        return cli_error(std::string(command), "invalid_limit", "--limit must be an integer.");
    if (*value < 1 || *value > maximum)
        return cli_error(std::string(command), "invalid_limit",
            "--limit must be between 1 and " + std::to_string(maximum) + ".");
    return *value;
}

// Only these exact lower-case words are accepted; "ON" or "true" is an error.
Parsed<bool> parse_sync_pan(std::string_view text)
{
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    return cli_error("board", "invalid_sync_pan", "--sync-pan must be on or off.");
}

Parsed<bool> parse_bool_value(std::string_view command, std::string_view option, std::string_view text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return cli_error(std::string(command), "invalid_boolean", std::string(option) + " must be true or false.");
}

Parsed<WindowSize> parse_size(std::string_view text)
{
    // Splits at the first "x": "420x300" gives 420 and 300, while "420x300x2" leaves "300x2" as
    // the height, which is not an integer. An upper-case "X" does not separate.
    size_t const x = text.find('x');
    if (x == std::string_view::npos)
        return cli_error("pin", "invalid_size", "--size must use <width>x<height>, such as 420x300.");
    // The UINT32_MAX bound is what makes the narrowing casts at the end lossless.
    auto const width = parse_unsigned(text.substr(0, x), UINT32_MAX);
    if (!width)
        return cli_error("pin", "invalid_size", "--size width must be an integer.");
    auto const height = parse_unsigned(text.substr(x + 1), UINT32_MAX);
    if (!height)
        return cli_error("pin", "invalid_size", "--size height must be an integer.");
    if (*width == 0 || *height == 0)
        return cli_error("pin", "invalid_size", "--size width and height must be greater than zero.");
    return WindowSize { static_cast<uint32_t>(*width), static_cast<uint32_t>(*height) };
}

Parsed<double> parse_opacity(std::string_view text)
{
    auto const value = parse_number(text);
    if (!value)
        return cli_error("pin", "invalid_opacity", "--opacity must be a number.");
    // Written as a negated range test because NaN, which parse_number accepts, fails both
    // comparisons and is refused this way; value < 0 || value > 1 would let it through.
    if (!(*value >= 0.0 && *value <= 1.0))
        return cli_error("pin", "invalid_opacity", "--opacity must be between 0.0 and 1.0.");
    return *value;
}

// Checks only that the text is a number. No range is applied, so negative and non-finite values
// reach the caller.
Parsed<double> parse_zoom(std::string_view text)
{
    auto const value = parse_number(text);
    if (!value)
        return cli_error("show", "invalid_zoom", "--zoom must be a number.");
    return *value;
}

} // namespace lumvexa::cli
