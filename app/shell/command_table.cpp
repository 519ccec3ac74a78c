/*
 * Joins the command lists of the modules into one table and answers lookups and calls through one
 * dispatcher over it. Both are built on first use and kept until exit: the first lookup or call
 * makes the dispatcher, which asks for the table and so has that built first.
 */
#include "shell/dispatch.h"

#include "commands/agent_integration/agent_integration_commands.h"
#include "commands/automation/automation_commands.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_commands.h"
#include "commands/compare_pipeline/compare_commands.h"
#include "commands/external_input/external_input.h"
#include "commands/history/history_commands.h"
#include "commands/image/image_commands.h"
#include "commands/metadata/metadata_commands.h"
#include "commands/multi_image/multi_image_commands.h"
#include "commands/pin/pin_commands.h"
#include "commands/scanner/scanner_commands.h"
#include "commands/state/state_commands.h"
#include "commands/update/update_commands.h"
#include "file_access/security_scope.h"
#include "shell/shell_commands.h"

#include <vector>

namespace lumvexa {

namespace {

void append(std::vector<CommandSpec>& all, std::span<CommandSpec const> module)
{
    all.insert(all.end(), module.begin(), module.end());
}

Dispatcher const& dispatcher()
{
    // Initialisation of a local static is thread-safe: callers that arrive together wait for one
    // construction.
    static Dispatcher const instance(command_table());
    return instance;
}

} // namespace

std::span<CommandSpec const> command_table()
{
    // One line per module that owns commands.
    static std::vector<CommandSpec> const all = [] {
        // The table is filled completely before it becomes the const static. Spans handed out
        // point into its storage, and an append after that could move the elements and leave those
        // spans dangling.
        std::vector<CommandSpec> table;
        append(table, shell_commands());
        append(table, automation_commands());
        append(table, agent_integration_commands());
        append(table, scanner_commands());
        append(table, external_input_commands());
        append(table, security_scope_commands());
        append(table, state_commands());
        append(table, history_commands());
        append(table, clipboard_auto_pin_commands());
        append(table, pin_commands());
        append(table, update_commands());
        append(table, metadata_commands());
        append(table, multi_image_commands());
        append(table, image_commands());
        append(table, compare_pipeline_commands());
        return table;
    }();
    return all;
}

CommandSpec const* find_command(std::string_view name)
{
    return dispatcher().find(name);
}

bool dispatch_command(App& app, std::string_view name, Json args, std::string window_label, Reply& reply)
{
    // The arguments and the label are given up here, while the reply stays the caller's object.
    return dispatcher().dispatch(app, name, std::move(args), std::move(window_label), reply);
}

} // namespace lumvexa
