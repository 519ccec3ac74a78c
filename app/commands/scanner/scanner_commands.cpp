/*
 * Connects the scanner functions to the command interface. Each handler takes its arguments by
 * name from the call, runs one function and turns the result into JSON; a failed scan leaves the
 * handler early through TRY with its error. The table at the end pairs each command name with its
 * handler and the place where it runs.
 */
#include "commands/scanner/scanner_commands.h"

#include "commands/scanner/folder_scan.h"
#include "commands/scanner/folder_tree.h"
#include "core/path_text.h"

namespace lumvexa {

namespace {

Result<Json> scan_folder_command(CommandCall const& call)
{
    auto const folder = call.args.required<std::string>("folder");
    // An unknown word is not an error here: parsing falls back to the natural order.
    auto const mode = parse_sort_mode(call.args.required<std::string>("sortMode"));
    Json answer = Json::array();
    for (auto const& entry : TRY(scan_folder(folder, mode)))
        answer.push_back(to_json(entry));
    return answer;
}

Result<Json> scan_compare_folder_command(CommandCall const& call)
{
    auto const folder = call.args.required<std::string>("folder");
    // Handed on as text, unlike in scan_folder_command, where the word is parsed first.
    auto const sort_mode = call.args.required<std::string>("sortMode");
    auto const recursive = call.args.required<bool>("recursive");
    // The limit may be left out of the call; the default then applies.
    auto const limit = call.args.optional<uint64_t>("limit").value_or(DEFAULT_COMPARE_SCAN_LIMIT);
    return to_json(TRY(scan_compare_folder(folder, sort_mode, recursive, limit)));
}

Result<Json> scan_tree_children_command(CommandCall const& call)
{
    auto const folder = call.args.required<std::string>("folder");
    auto const entries = TRY(scan_tree_children(folder));
    Json answer = Json::array();
    for (auto const& entry : entries)
        answer.push_back(to_json(entry));
    return answer;
}

Result<Json> get_parent_folder_command(CommandCall const& call)
{
    auto const folder = call.args.required<std::string>("folder");
    auto const parent = path_parent(folder);
    // A path without a parent is answered with JSON null, not with an error.
    return parent ? Json(std::string(*parent)) : Json(nullptr);
}

// The three scans go to the blocking pool; scan_tree_children, for one, waits on the file system
// in the calling thread.
constexpr CommandSpec COMMANDS[] = {
    { "scan_folder", Runs::BlockingPool, scan_folder_command },
    { "scan_compare_folder", Runs::BlockingPool, scan_compare_folder_command },
    { "scan_tree_children", Runs::BlockingPool, scan_tree_children_command },
    { "get_parent_folder", Runs::AsyncTask, get_parent_folder_command },
};

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<CommandSpec const> scanner_commands() { return COMMANDS; }

} // namespace lumvexa
