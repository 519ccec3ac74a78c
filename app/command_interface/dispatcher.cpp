/*
 * Looks a command up by name and runs its body either within the call or on the worker pool. The
 * table is copied and sorted once at construction, which the binary search in find relies on. Both
 * routes go through run_body, which turns exceptions into error answers, and the result is sent
 * through the call's Reply.
 */
#include "command_interface/dispatcher.h"

#include "command_interface/app.h"
#include "core/thread_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace lumvexa {

namespace {

// Being noexcept, this must catch everything. ArgumentError needs its own handler because it does
// not derive from std::exception.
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

} // namespace

Dispatcher::Dispatcher(std::span<CommandSpec const> table)
    : m_sorted(table.begin(), table.end())
{
    std::sort(m_sorted.begin(), m_sorted.end(), [](auto const& a, auto const& b) { return a.name < b.name; });
}

CommandSpec const* Dispatcher::find(std::string_view name) const
{
    auto const it = std::lower_bound(m_sorted.begin(), m_sorted.end(), name, [](auto const& spec, std::string_view n) { return spec.name < n; });
    // The lower bound may be a longer name, such as "abc" for "ab", so equality is checked too.
    return it != m_sorted.end() && it->name == name ? &*it : nullptr;
}

std::string command_not_found_text(std::string_view name)
{
    return "Command " + std::string(name) + " not found";
}

bool Dispatcher::dispatch(App& app, std::string_view name, Json args, std::string window_label, Reply& reply) const
{
    CommandSpec const* command = find(name);
    if (!command)
        return false;
    // Without a pool, every command runs in the call.
    if (command->runs == Runs::InCall || !app.pool) {
        reply.send(run_body(app, *command, args, std::move(window_label)));
        return true;
    }
    // std::function needs a copyable callable: the reply moves into shared ownership.
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    // The job holds app by reference and command as a pointer into m_sorted, so the App and this
    // Dispatcher must outlive it. The arguments are moved into the job because Args only refers to
    // them.
    app.pool->post([&app, command, args = std::move(args), label = std::move(window_label), shared_reply]() mutable {
        shared_reply->send(run_body(app, *command, args, std::move(label)));
    });
    return true;
}

} // namespace lumvexa
