/*
 * Looks up a command by name in a copy of the table sorted on first use, runs its body in the
 * calling thread or on the worker pool, and sends the outcome through the reply. Exceptions from a
 * body become error results, so a throwing command still gets an answer.
 */
#include "shell/dispatch.h"

#include "core/thread_pool.h"
#include "shell/app.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace lumvexa {

namespace {

Result<Json> run_body(App& app, CommandSpec const& command, Json const& arguments, std::string label) noexcept
{
    try {
        Args const args(command.name, arguments);
        return command.body(CommandCall { app, std::move(label), args });
    } catch (ArgumentError const& e) {
        return error(e.message);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "dispatch: %.*s failed: %s\n", int(command.name.size()), command.name.data(), e.what());
        return error(e.what());
    } catch (...) {
        return error("internal error");
    }
}

std::vector<CommandSpec> sorted_by_name(std::span<CommandSpec const> table)
{
    std::vector<CommandSpec> sorted(table.begin(), table.end());
    std::sort(sorted.begin(), sorted.end(), [](auto const& a, auto const& b) { return a.name < b.name; });
    return sorted;
}

} // namespace

CommandSpec const* find_command(std::string_view name)
{
    static std::vector<CommandSpec> const sorted = sorted_by_name(command_table());
    auto const it = std::lower_bound(sorted.begin(), sorted.end(), name, [](auto const& spec, std::string_view n) { return spec.name < n; });
    // lower_bound gives the first name not below the wanted one, so the name has to be compared:
    // looking for "b" among "a" and "c" lands on "c", which must answer null.
    return it != sorted.end() && it->name == name ? &*it : nullptr;
}

std::string command_not_found_text(std::string_view name)
{
    return "Command " + std::string(name) + " not found";
}

bool dispatch_command(App& app, std::string_view name, Json args, std::string window_label, Reply& reply)
{
    CommandSpec const* command = find_command(name);
    if (!command)
        return false;
    // Without a pool every command runs in the calling thread, whatever its spec says.
    if (command->runs == Runs::InCall || !app.pool) {
        reply.send(run_body(app, *command, args, std::move(window_label)));
        return true;
    }
    // std::function needs a copyable callable: the reply moves into shared ownership.
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    // The job keeps a reference to app, which has to outlive it; command points into the static
    // sorted table and stays valid.
    app.pool->post([&app, command, args = std::move(args), label = std::move(window_label), shared_reply]() mutable {
        shared_reply->send(run_body(app, *command, args, std::move(label)));
    });
    return true;
}

} // namespace lumvexa
