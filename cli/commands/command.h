#pragma once

// What each command describes in its own file under commands/: a specialization of Command for
// its request, holding its word, its line in the usage block, the field table of its request file,
// its parser, what it reports when nobody waits for the application, and its MCP tool with the
// tool's argument rows. commands.h lists the commands.

#include "automation/json_record.h"
#include "automation/option_readers.h"
#include "automation/request_values.h"
#include "automation/system.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumvexa::cli {

// What the tool reports for a request that nobody waits for.
struct Submitted {
    std::optional<std::string> workspace;
    std::string message;
};

// How an MCP argument becomes command-line options; it also names the argument's schema type.
enum class McpValue {
    Text,      // a string: the option, then the string
    Number,    // a number: the option, then its plain decimal
    Integer,   // read as a Number; the schema asks for an integer
    Switch,    // a boolean: the option when true
    Choice,    // a boolean: the option when true, else other_option
    BoolWord,  // a boolean: the option, then "true" or "false"
    OnOffWord, // a boolean: the option, then "on" or "off"
    PathList,  // strings: the option, then every string
    Action,    // one of `words`: the switch "--<word>", none for the last word (the command's default)
};

struct McpArgument {
    std::string_view key;
    McpValue value;
    std::string_view option = {};
    std::string_view other_option = {};
    bool required = false;
    std::span<std::string_view const> words = {}; // the schema's enum
    std::optional<uint64_t> minimum = {};         // Integer
    std::optional<uint64_t> maximum = {};         // Integer; PathList: the most items
};

struct McpTool {
    std::string_view name;
    std::string_view description;
    std::span<McpArgument const> arguments;
};

// Specialized for each request type, with:
//   WORD, SUMMARY      the command word and its line in the usage block
//   TAKES_FOCUS        false when the application must never be focused for it
//   FIELDS             json_fields of the request's members, in the order of the request file
//   ARGUMENTS, TOOL    the MCP argument rows and tool
//   parse(invocation)  Parsed<Request> from the command's own options
//   submitted(request, request_path)  the Submitted report
template<typename Request>
struct Command;

} // namespace lumvexa::cli
