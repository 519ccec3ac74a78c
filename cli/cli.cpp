/*
 * Turns the process arguments into the usage text, the version, a run of the MCP server or one
 * automation command. cli_main settles the first three itself, on exact argument lists; the rest
 * goes to run_cli, which parses, executes and hands back a status and a text without printing
 * them. The usage text is laid out at compile time from COMMANDS, so a command added there appears
 * in it without an edit here.
 */
#include "cli.h"

#include "automation/arguments.h"
#include "automation/execute.h"
#include "automation/system.h"
#include "mcp_stdio/server.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <unistd.h>

namespace lumvexa::cli {

namespace {

// The usage block: its head, a line for each command and one for the MCP server, then the global
// options.
constexpr std::string_view USAGE_HEAD = R"(Lumvexa local visual workspace automation

Usage:
  lumvexa-cli [GLOBAL OPTIONS] <COMMAND> [OPTIONS]
  lumvexa-cli mcp --stdio

Commands:
)";

constexpr std::string_view USAGE_TAIL = R"(
Global options:
  --json           Print structured JSON
  --wait           Wait for the desktop action ACK (default)
  --no-wait        Return after submitting the request
  --focus          Focus Lumvexa (default)
  --no-focus       Do not focus Lumvexa
  --output-dir     Write request artifacts to a directory
  --label          Label the automation request
  --version        Print version
  --help           Print this help)";

struct UsageLine {
    std::string_view command;
    std::string_view summary;
};

constexpr size_t SUMMARY_COLUMN = 19; // after two spaces and the command

constexpr auto USAGE_LINES = [] {
    std::array<UsageLine, COMMANDS.size() + 1> lines {};
    for (size_t i = 0; i < COMMANDS.size(); ++i)
        lines[i] = { COMMANDS[i].word, COMMANDS[i].summary };
    lines.back() = { "mcp --stdio", "Run the MCP stdio server" };
    return lines;
}();
// A 15-character word such as clipboard-watch just fits: 2 + 15 + 2 = 19. Past 17 characters the
// unsigned padding count in USAGE_CHARS would wrap around.
static_assert(std::all_of(USAGE_LINES.begin(), USAGE_LINES.end(), [](UsageLine const& line) { return 2 + line.command.size() + 2 <= SUMMARY_COLUMN; }),
    "a command word too long for the usage block");

// Must count exactly what USAGE_CHARS writes, since it sizes that array: a row with a 30-character
// summary takes 19 + 30 + 1 = 50. Too small a count fails to compile; too large a one leaves NUL
// characters at the end of the text.
constexpr size_t usage_length()
{
    size_t length = USAGE_HEAD.size() + USAGE_TAIL.size();
    for (auto const& line : USAGE_LINES)
        length += SUMMARY_COLUMN + line.summary.size() + 1;
    return length;
}

constexpr auto USAGE_CHARS = [] {
    std::array<char, usage_length()> text {};
    auto out = text.begin();
    auto const put = [&](std::string_view part) { out = std::copy(part.begin(), part.end(), out); };
    put(USAGE_HEAD);
    for (auto const& line : USAGE_LINES) {
        put("  ");
        put(line.command);
        out = std::fill_n(out, SUMMARY_COLUMN - 2 - line.command.size(), ' ');
        put(line.summary);
        put("\n");
    }
    put(USAGE_TAIL);
    return text;
}();

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> words)
{
    for (auto w : words) {
        if (value == w)
            return true;
    }
    return false;
}

bool is_version_word(std::string_view value)
{
    return is_one_of(value, { "-V", "version", "--version" });
}

// Appends the line feed first, so that text and line feed go out in one write_all. The 0 or 1
// returned equals Exit::Ok or Exit::Failed, and cli_main uses it as the exit status.
int print_line(int fd, std::string text)
{
    text += '\n';
    return write_all(fd, text) ? 0 : 1;
}

} // namespace

// Points into static storage that has no NUL at its end, so it must be used with its length.
std::string_view const USAGE_TEXT { USAGE_CHARS.data(), USAGE_CHARS.size() };

// Errors found before execution are printed as JSON whatever the arguments asked for, because no
// parsed options exist at that point.
std::pair<Exit, std::string> run_cli(std::vector<std::string> args, std::string base_dir)
{
    CliInvocation invocation { std::move(args), std::move(base_dir), {}, {} };
    for (auto const& arg : invocation.args) {
        // The tool takes only UTF-8 arguments.
        if (!is_valid_utf8(arg))
            return { Exit::Usage,
                print_automation_result(parse_error_result(cli_error("unknown", "invalid_argument", "Arguments must be valid UTF-8.")), true) };
    }
    auto request = parse_cli_arguments(invocation);
    if (!request)
        return { Exit::Usage, print_automation_result(parse_error_result(request.error()), true) };
    // From here on --json decides the layout, for failures too.
    bool const json = request->options.json;
    auto result = execute_automation_request(request.value());
    if (!result)
        return { Exit::Failed, print_automation_result(parse_error_result(result.error()), json) };
    // A request can be carried out and still report failure: with `ok` false the result is printed
    // as usual but the status is 1.
    return { result->ok ? Exit::Ok : Exit::Failed, print_automation_result(result.value(), json) };
}

std::string base_directory()
{
    return current_directory().value_or(".");
}

int cli_main(int argc, char** argv)
{
    // A closed output is a failed write, reported as such, never a killed process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);

    // The word must stand alone: "help show" falls through to run_cli, which refuses help as an
    // unknown command.
    if (args.size() == 1 && is_one_of(args[0], { "-h", "help", "--help" }))
        return print_line(STDOUT_FILENO, std::string(USAGE_TEXT));
    if (args.size() == 1 && is_version_word(args[0]))
        return print_line(STDOUT_FILENO, std::string(PRODUCT_NAME) + " " + std::string(TOOL_VERSION));
    if ((args.size() == 1 && args[0] == "mcp") || (args.size() == 2 && args[0] == "mcp" && args[1] == "--stdio")) {
        // Standard output is handed to the server, so its failure is told on standard error.
        auto served = run_mcp_server(STDIN_FILENO, STDOUT_FILENO);
        if (served)
            return static_cast<int>(Exit::Ok);
        (void)print_line(STDERR_FILENO, "Lumvexa MCP server failed: " + served.error());
        return static_cast<int>(Exit::Failed);
    }
    // Accepts the two words in either order, but with nothing else beside them; a third argument
    // leaves the line to run_cli.
    if (args.size() == 2 && ((args[0] == "--json" && is_version_word(args[1])) || (args[1] == "--json" && is_version_word(args[0])))) {
        Json version = { { "name", PRODUCT_NAME }, { "ok", true }, { "version", TOOL_VERSION } };
        return print_line(STDOUT_FILENO, write_json(version, Layout::Compact).value());
    }
    auto [status, text] = run_cli(std::move(args), base_directory());
    // A result that cannot be written overrides the command's own status, so even a usage error's
    // 2 becomes 1.
    if (print_line(STDOUT_FILENO, std::move(text)) != 0)
        return static_cast<int>(Exit::Failed);
    return static_cast<int>(status);
}

} // namespace lumvexa::cli
