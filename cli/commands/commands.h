#pragma once

// The tool's commands: the request body, one variant member per command, and the table derived
// from it, from which the command words, the parsers, the usage block's command list and the MCP
// tools are read. A new command is a file beside this one and a member of RequestBody.

#include "commands/board.h"
#include "commands/clipboard_watch.h"
#include "commands/compare.h"
#include "commands/dir_compare.h"
#include "commands/pin.h"
#include "commands/show.h"
#include "commands/snapshot.h"

#include <array>
#include <type_traits>
#include <variant>

namespace lumvexa::cli {

// In the order of the usage block and the MCP tool list.
using RequestBody = std::variant<ShowRequest, CompareRequest, PinRequest, BoardRequest, DirCompareRequest, SnapshotRequest,
    ClipboardWatchRequest>;

struct CommandEntry {
    std::string_view word;
    std::string_view summary;
    Parsed<RequestBody> (*parse)(CliInvocation&);
    McpTool tool;
    bool takes_focus;
};

template<typename Request>
Parsed<RequestBody> parse_body(CliInvocation& invocation)
{
    return RequestBody { TRY(Command<Request>::parse(invocation)) };
}

template<typename... Requests>
constexpr auto command_table(std::type_identity<std::variant<Requests...>>)
{
    return std::array { CommandEntry { Command<Requests>::WORD, Command<Requests>::SUMMARY, parse_body<Requests>, Command<Requests>::TOOL,
        Command<Requests>::TAKES_FOCUS }... };
}

// COMMANDS[i] is the command of RequestBody's i-th member.
inline constexpr auto COMMANDS = command_table(std::type_identity<RequestBody> {});

constexpr bool every_word_and_tool_once()
{
    for (size_t i = 0; i < COMMANDS.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (COMMANDS[i].word == COMMANDS[j].word || COMMANDS[i].tool.name == COMMANDS[j].tool.name)
                return false;
        }
    }
    return true;
}
static_assert(every_word_and_tool_once(), "a command's word or tool name is taken by another command");

} // namespace lumvexa::cli
