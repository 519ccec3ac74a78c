#include "mcp_stdio/tools.h"

#include "automation/arguments.h"

#include <algorithm>
#include <span>

namespace lumvexa::cli {

namespace {

enum class Reader {
    Text,
    RequiredText,
    Number,
    Switch,
    Choice,
    BoolWord,
    OnOffWord,
    PathList,
    Action,
};

struct Argument {
    std::string_view key;
    Reader reader;
    std::string_view option;       // the option, or the option for true
    std::string_view other_option; // Choice: the option for false
};

struct Tool {
    std::string_view name;
    std::string_view command;
    std::span<Argument const> arguments;
};

constexpr Argument SHOW_ARGUMENTS[] {
    { "image", Reader::Text, "--image", {} },
    { "folder", Reader::Text, "--folder", {} },
    { "select", Reader::Text, "--select", {} },
    { "view", Reader::Text, "--view", {} },
    { "zoom", Reader::Number, "--zoom", {} },
};
constexpr Argument COMPARE_ARGUMENTS[] {
    { "a", Reader::RequiredText, "--a", {} },
    { "b", Reader::RequiredText, "--b", {} },
    { "mode", Reader::Text, "--mode", {} },
    { "snapshot", Reader::Switch, "--snapshot", {} },
    { "board", Reader::Switch, "--board", {} },
    { "metrics", Reader::Switch, "--metrics", {} },
};
constexpr Argument PIN_ARGUMENTS[] {
    { "image", Reader::Text, "--image", {} },
    { "clipboard", Reader::Switch, "--clipboard", {} },
    { "current", Reader::Switch, "--current", {} },
    { "source", Reader::Text, "--source", {} },
    { "position", Reader::Text, "--position", {} },
    { "size", Reader::Text, "--size", {} },
    { "opacity", Reader::Number, "--opacity", {} },
    { "always_on_top", Reader::BoolWord, "--always-on-top", {} },
};
constexpr Argument BOARD_ARGUMENTS[] {
    { "images", Reader::PathList, "--images", {} },
    { "folder", Reader::Text, "--folder", {} },
    { "limit", Reader::Number, "--limit", {} },
    { "append", Reader::Switch, "--append", {} },
    { "replace", Reader::Switch, "--replace", {} },
    { "sync_pan", Reader::OnOffWord, "--sync-pan", {} },
    { "view", Reader::Text, "--view", {} },
    { "snapshot", Reader::Switch, "--snapshot", {} },
};
constexpr Argument DIR_COMPARE_ARGUMENTS[] {
    { "a_dir", Reader::RequiredText, "--a-dir", {} },
    { "b_dir", Reader::RequiredText, "--b-dir", {} },
    { "pairing", Reader::Text, "--pairing", {} },
    { "start", Reader::Text, "--start", {} },
    { "mode", Reader::Text, "--mode", {} },
    { "summary", Reader::Switch, "--summary", {} },
    { "snapshot", Reader::Switch, "--snapshot", {} },
    { "limit", Reader::Number, "--limit", {} },
};
constexpr Argument SNAPSHOT_ARGUMENTS[] {
    { "workspace", Reader::Text, "--workspace", {} },
    { "pin_id", Reader::Text, "--pin-id", {} },
    { "include_ui", Reader::BoolWord, "--include-ui", {} },
    { "output", Reader::Text, "--output", {} },
};
constexpr Argument CLIPBOARD_WATCH_ARGUMENTS[] {
    { "action", Reader::Action, {}, {} },
    { "shortcut", Reader::Text, "--shortcut", {} },
    { "position", Reader::Text, "--position", {} },
};
// Read after every tool's own arguments.
constexpr Argument COMMON_ARGUMENTS[] {
    { "focus", Reader::Choice, "--focus", "--no-focus" },
    { "wait", Reader::Choice, "--wait", "--no-wait" },
    { "output_dir", Reader::Text, "--output-dir", {} },
    { "label", Reader::Text, "--label", {} },
};

constexpr Tool TOOLS[] {
    { "lumvexa_show", "show", SHOW_ARGUMENTS },
    { "lumvexa_compare", "compare", COMPARE_ARGUMENTS },
    { "lumvexa_pin", "pin", PIN_ARGUMENTS },
    { "lumvexa_board", "board", BOARD_ARGUMENTS },
    { "lumvexa_dir_compare", "dir-compare", DIR_COMPARE_ARGUMENTS },
    { "lumvexa_snapshot", "snapshot", SNAPSHOT_ARGUMENTS },
    { "lumvexa_clipboard_watch", "clipboard-watch", CLIPBOARD_WATCH_ARGUMENTS },
};

// Appends the options for one argument; a fault is the reader's message.
std::optional<std::string> read_argument(Argument const& argument, Json const& arguments, std::vector<std::string>& args)
{
    std::string const key(argument.key);
    auto const found = arguments.find(key);
    bool const present = found != arguments.end();
    auto const option = [&] { return std::string(argument.option); };

    switch (argument.reader) {
    case Reader::Text:
    case Reader::RequiredText:
        if (!present) {
            if (argument.reader == Reader::RequiredText)
                return key + " is required.";
            return {};
        }
        if (!found->is_string())
            return key + (argument.reader == Reader::RequiredText ? " is required." : " must be a string.");
        args.push_back(option());
        args.push_back(found->get<std::string>());
        return {};
    case Reader::Number:
        if (!present)
            return {};
        if (!found->is_number())
            return key + " must be a number.";
        args.push_back(option());
        args.push_back(format_plain_number(found->get<double>()));
        return {};
    case Reader::Switch:
    case Reader::Choice:
    case Reader::BoolWord:
    case Reader::OnOffWord: {
        if (!present)
            return {};
        if (!found->is_boolean())
            return key + " must be a boolean.";
        bool const value = found->get<bool>();
        if (argument.reader == Reader::Switch) {
            if (value)
                args.push_back(option());
        } else if (argument.reader == Reader::Choice) {
            args.emplace_back(value ? argument.option : argument.other_option);
        } else {
            args.push_back(option());
            if (argument.reader == Reader::BoolWord)
                args.emplace_back(value ? "true" : "false");
            else
                args.emplace_back(value ? "on" : "off");
        }
        return {};
    }
    case Reader::PathList:
        if (!present)
            return {};
        if (!found->is_array())
            return key + " must be an array of paths.";
        if (!std::all_of(found->begin(), found->end(), [](Json const& item) { return item.is_string(); }))
            return key + " must contain only string paths.";
        args.push_back(option());
        for (auto const& item : *found)
            args.push_back(item.get<std::string>());
        return {};
    case Reader::Action: {
        if (!present || !found->is_string())
            return key + " is required.";
        auto const action = from_word<ClipboardWatchAction>(found->get_ref<std::string const&>());
        if (!action)
            return key + " must be on, off, pause, resume, toggle, or configure.";
        if (*action != ClipboardWatchAction::Configure)
            args.push_back("--" + std::string(word(*action)));
        return {};
    }
    }
    return {};
}

AutomationResult invalid_call(std::string_view tool_name, std::string message)
{
    std::string command(tool_name);
    std::replace(command.begin(), command.end(), '_', '-');
    return parse_error_result(cli_error(std::move(command), "invalid_arguments", std::move(message)));
}

Json property(std::string_view type)
{
    return Json { { "type", type } };
}

Json property_enum(std::initializer_list<std::string_view> words)
{
    Json out = property("string");
    out["enum"] = Json::array();
    for (auto w : words)
        out["enum"].push_back(w);
    return out;
}

Json schema(Json properties, std::initializer_list<std::string_view> required = {})
{
    Json out = { { "properties", std::move(properties) }, { "type", "object" } };
    if (required.size() > 0) {
        out["required"] = Json::array();
        for (auto name : required)
            out["required"].push_back(name);
    }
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
    tools.push_back(mcp_tool_descriptor("lumvexa_show", "Open an image or folder in Lumvexa.",
        schema({
            { "folder", property("string") },
            { "image", property("string") },
            { "select", property("string") },
            { "view", property_enum({ "fit", "actual", "center" }) },
            { "zoom", property("number") },
        })));
    tools.push_back(mcp_tool_descriptor("lumvexa_compare", "Open two images in Folder Compare.",
        schema(
            {
                { "a", property("string") },
                { "b", property("string") },
                { "board", property("boolean") },
                { "metrics", property("boolean") },
                { "mode", property_enum({ "side-by-side", "difference", "overlay" }) },
                { "snapshot", property("boolean") },
            },
            { "a", "b" })));
    tools.push_back(mcp_tool_descriptor("lumvexa_pin", "Pin an image, clipboard image, or current Lumvexa view.",
        schema({
            { "always_on_top", property("boolean") },
            { "clipboard", property("boolean") },
            { "current", property("boolean") },
            { "image", property("string") },
            { "opacity", property("number") },
            { "position", property("string") },
            { "size", property("string") },
            { "source", property("string") },
        })));
    tools.push_back(mcp_tool_descriptor("lumvexa_board", "Arrange images in Free Compare.",
        schema({
            { "append", property("boolean") },
            { "folder", property("string") },
            { "images", Json { { "items", property("string") }, { "maxItems", 9 }, { "type", "array" } } },
            { "limit", Json { { "maximum", 9 }, { "minimum", 1 }, { "type", "integer" } } },
            { "replace", property("boolean") },
            { "snapshot", property("boolean") },
            { "sync_pan", property("boolean") },
            { "view", property("string") },
        })));
    tools.push_back(mcp_tool_descriptor("lumvexa_dir_compare", "Open a two-directory comparison session.",
        schema(
            {
                { "a_dir", property("string") },
                { "b_dir", property("string") },
                { "limit", Json { { "minimum", 1 }, { "type", "integer" } } },
                { "mode", property("string") },
                { "pairing", property("string") },
                { "snapshot", property("boolean") },
                { "start", property("string") },
                { "summary", property("boolean") },
            },
            { "a_dir", "b_dir" })));
    tools.push_back(mcp_tool_descriptor("lumvexa_snapshot", "Export the current Lumvexa visual workspace.",
        schema({
            { "include_ui", property("boolean") },
            { "output", property("string") },
            { "pin_id", property("string") },
            { "workspace", property("string") },
        })));
    tools.push_back(mcp_tool_descriptor("lumvexa_clipboard_watch", "Control the user-authorized clipboard auto-pin feature.",
        schema(
            {
                { "action", property_enum({ "on", "off", "pause", "resume", "toggle", "configure" }) },
                { "position", property("string") },
                { "shortcut", property("string") },
            },
            { "action" })));
    return tools;
}

AutomationResult call_mcp_tool(std::string_view name, Json const& arguments, std::string const& base_dir,
    RequestExecutor const& execute)
{
    auto const tool = std::find_if(std::begin(TOOLS), std::end(TOOLS), [&](Tool const& t) { return t.name == name; });
    if (tool == std::end(TOOLS))
        return invalid_call(name, "Unknown Lumvexa tool: " + std::string(name));

    std::vector<std::string> args { "--json", std::string(tool->command) };
    for (auto const& list : { tool->arguments, std::span<Argument const>(COMMON_ARGUMENTS) }) {
        for (auto const& argument : list) {
            if (auto fault = read_argument(argument, arguments, args))
                return invalid_call(name, std::move(*fault));
        }
    }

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
