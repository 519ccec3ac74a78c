/*
 * Publishes the tools and runs tool calls, both from the COMMANDS table. A call is looked up by
 * name, its JSON arguments are turned into option words, and these go through the ordinary
 * command-line parser before the executor gets the request. Value rules such as ranges are thus
 * left to the parser, and only JSON types and the action words are checked here. The schemas are
 * built from the same argument entries that the reader uses, so a change to an entry reaches both.
 */
#include "mcp_stdio/tools.h"

#include "automation/arguments.h"

#include <algorithm>
#include <span>

namespace lumvexa::cli {

namespace {

// Read after every tool's own arguments; not in the tools' schemas.
constexpr McpArgument COMMON_ARGUMENTS[] {
    { .key = "focus", .value = McpValue::Choice, .option = "--focus", .other_option = "--no-focus" },
    { .key = "wait", .value = McpValue::Choice, .option = "--wait", .other_option = "--no-wait" },
    { .key = "output_dir", .value = McpValue::Text, .option = "--output-dir" },
    { .key = "label", .value = McpValue::Text, .option = "--label" },
};

// "a, b, or c"
std::string listed_with_or(std::span<std::string_view const> words)
{
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        // No separator precedes the first word, and the last gets ", or ", so two words give "a,
        // or b".
        if (i > 0)
            out += i + 1 == words.size() ? ", or " : ", ";
        out += words[i];
    }
    return out;
}

// Appends the options for one argument; a fault is the reader's message.
std::optional<std::string> read_argument(McpArgument const& argument, Json const& arguments, std::vector<std::string>& args)
{
    std::string const key(argument.key);
    auto const found = arguments.find(key);
    // An absent optional argument adds no words, which leaves the default to the parser. A null
    // value counts as present and fails the type checks below.
    if (found == arguments.end()) {
        if (argument.required)
            return key + " is required.";
        return {};
    }
    auto const option = [&] { return std::string(argument.option); };

    switch (argument.value) {
    case McpValue::Text:
        // A required text of the wrong type is reported as if it were missing: {"a":1} gives "a is
        // required."
        if (!found->is_string())
            return key + (argument.required ? " is required." : " must be a string.");
        args.push_back(option());
        args.push_back(found->get<std::string>());
        return {};
    case McpValue::Number:
    case McpValue::Integer:
        // Integers aren't checked for a fraction or a range here: 2.5 goes on as text, and the
        // parser refuses it with its own error code.
        if (!found->is_number())
            return key + " must be a number.";
        args.push_back(option());
        args.push_back(format_plain_number(found->get<double>()));
        return {};
    case McpValue::Switch:
    case McpValue::Choice:
    case McpValue::BoolWord:
    case McpValue::OnOffWord: {
        if (!found->is_boolean())
            return key + " must be a boolean.";
        bool const value = found->get<bool>();
        // A false switch adds nothing, as if it had not been given. The other kinds pass false on:
        // a choice as its opposite option, the rest as a word after the option.
        if (argument.value == McpValue::Switch) {
            if (value)
                args.push_back(option());
        } else if (argument.value == McpValue::Choice) {
            args.emplace_back(value ? argument.option : argument.other_option);
        } else {
            args.push_back(option());
            if (argument.value == McpValue::BoolWord)
                args.emplace_back(value ? "true" : "false");
            else
                args.emplace_back(value ? "on" : "off");
        }
        return {};
    }
    case McpValue::PathList:
        if (!found->is_array())
            return key + " must be an array of paths.";
        if (!std::all_of(found->begin(), found->end(), [](Json const& item) { return item.is_string(); }))
            return key + " must contain only string paths.";
        // One option followed by all the paths. An empty list leaves the option without a value,
        // which the parser reports.
        args.push_back(option());
        for (auto const& item : *found)
            args.push_back(item.get<std::string>());
        return {};
    case McpValue::Action: {
        if (!found->is_string())
            return key + " is required.";
        auto const& words = argument.words;
        // The match is exact, so "Pause" is not "pause".
        auto const chosen = std::find(words.begin(), words.end(), found->get_ref<std::string const&>());
        if (chosen == words.end())
            return key + " must be " + listed_with_or(words) + ".";
        // The last word in the list stands for no option of its own. With "configure" last,
        // "pause" gives --pause, while "configure" adds nothing and relies on the other arguments.
        // Reordering the words would change this.
        if (chosen + 1 != words.end())
            args.push_back("--" + std::string(*chosen));
        return {};
    }
    }
    return {};
}

AutomationResult invalid_call(std::string_view tool_name, std::string message)
{
    // The result names the tool in hyphenated form, as in "lumvexa-show", which sets it apart from
    // the parser's errors with their plain command word.
    std::string command(tool_name);
    std::replace(command.begin(), command.end(), '_', '-');
    return parse_error_result(cli_error(std::move(command), "invalid_arguments", std::move(message)));
}

// The JSON type that an argument's schema names.
std::string_view schema_type(McpValue value)
{
    switch (value) {
    case McpValue::Text:
    case McpValue::Action:
        return "string";
    case McpValue::Number:
        return "number";
    case McpValue::Integer:
        return "integer";
    case McpValue::PathList:
        return "array";
    case McpValue::Switch:
    case McpValue::Choice:
    case McpValue::BoolWord:
    case McpValue::OnOffWord:
        break;
    }
    return "boolean";
}

Json property_schema(McpArgument const& argument)
{
    Json out = { { "type", schema_type(argument.value) } };
    // The first push turns the missing value into an array, so "enum" exists only for arguments
    // that have words.
    for (auto const word : argument.words)
        out["enum"].push_back(word);
    if (argument.value == McpValue::PathList) {
        out["items"] = Json { { "type", "string" } };
        if (argument.maximum)
            out["maxItems"] = *argument.maximum;
    }
    // Only integers publish these bounds; for any other number they are left out of the schema.
    if (argument.value == McpValue::Integer) {
        if (argument.minimum)
            out["minimum"] = *argument.minimum;
        if (argument.maximum)
            out["maximum"] = *argument.maximum;
    }
    return out;
}

Json input_schema(std::span<McpArgument const> arguments)
{
    Json properties = Json::object();
    Json required = Json::array();
    for (auto const& argument : arguments) {
        properties[std::string(argument.key)] = property_schema(argument);
        if (argument.required)
            required.push_back(argument.key);
    }
    Json out = { { "properties", std::move(properties) }, { "type", "object" } };
    // Left out when empty, so a tool without required arguments has no such key.
    if (!required.empty())
        out["required"] = std::move(required);
    return out;
}

} // namespace

Json mcp_tool_descriptor(std::string_view name, std::string_view description, Json input_schema)
{
    return Json { { "description", description }, { "inputSchema", std::move(input_schema) }, { "name", name } };
}

Json build_mcp_tool_list()
{
    Json tools = Json::array();
    for (auto const& command : COMMANDS)
        tools.push_back(mcp_tool_descriptor(command.tool.name, command.tool.description, input_schema(command.tool.arguments)));
    return tools;
}

AutomationResult call_mcp_tool(std::string_view name, Json const& arguments, std::string const& base_dir,
    RequestExecutor const& execute)
{
    // Compares the full tool name with its underscores; the command word alone or a hyphenated
    // name finds nothing.
    auto const command = std::find_if(COMMANDS.begin(), COMMANDS.end(), [&](CommandEntry const& c) { return c.tool.name == name; });
    if (command == COMMANDS.end())
        return invalid_call(name, "Unknown Lumvexa tool: " + std::string(name));

    // For lumvexa_show with {"image":"a.png","wait":false} the words become --json show --image
    // a.png --no-wait.
    std::vector<std::string> args { "--json", std::string(command->word) };
    // The table drives the loop, not the JSON, so keys that no entry names are ignored. The first
    // fault ends the call before anything is parsed or run.
    for (auto const& list : { command->tool.arguments, std::span<McpArgument const>(COMMON_ARGUMENTS) }) {
        for (auto const& argument : list) {
            if (auto fault = read_argument(argument, arguments, args))
                return invalid_call(name, std::move(*fault));
        }
    }

    // The base folder travels with the words, so relative paths refer to it.
    CliInvocation invocation { std::move(args), base_dir, {}, {} };
    auto request = parse_cli_arguments(invocation);
    if (!request)
        return parse_error_result(request.error());
    auto result = execute(request.value());
    if (!result)
        return parse_error_result(result.error());
    return std::move(result).value();
}

} // namespace lumvexa::cli
