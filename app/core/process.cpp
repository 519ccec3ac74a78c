#include "core/process.h"

#include "core/file_descriptor.h"
#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumvexa {

namespace {

using Clock = std::chrono::steady_clock;

// argv for posix_spawn: the program's path, then `arguments`; points into `texts`.
std::vector<char*> argument_vector(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

int exit_status(int wait_status)
{
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Reads `fd` until it closes or `deadline` passes, keeping the first `max_output` bytes.
std::string read_until(int fd, Clock::time_point deadline, size_t max_output)
{
    std::string output;
    for (;;) {
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return output;
        pollfd waiting { .fd = fd, .events = POLLIN, .revents = 0 };
        int const ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return output;
        char buffer[4096];
        ssize_t const count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return output;
        output.append(buffer, std::min(static_cast<size_t>(count), max_output - std::min(max_output, output.size())));
    }
}

// Waits for `child` to end and collects it.
void reap(pid_t child)
{
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// This process's environment without the variables named in `unset`; points into `environ`.
std::vector<char*> environment_without(std::vector<std::string> const& unset)
{
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view const variable(*entry);
        bool const dropped = std::ranges::any_of(unset, [&](std::string const& name) {
            return variable.size() > name.size() && variable.starts_with(name) && variable[name.size()] == '=';
        });
        if (!dropped)
            environment.push_back(*entry);
    }
    environment.push_back(nullptr);
    return environment;
}

// The wait status of `child` once it has ended, or nothing when it still runs at `deadline`.
Result<std::optional<int>> wait_for_end(pid_t child, Clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        pid_t const ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return std::optional(status);
        if (ended < 0 && errno != EINTR)
            return error(system_error_text(errno));
        if (Clock::now() >= deadline)
            return std::optional<int>();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Result<void> start_program(fs::path const& program)
{
    std::vector<std::string> texts { program.string() };
    auto const argv = argument_vector(texts);
    pid_t child = 0;
    // posix_spawn answers once the program runs, or with the reason it could not be started.
    int const spawned = ::posix_spawn(&child, texts[0].c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0)
        return error(system_error_text(spawned));
    return {};
}

} // namespace

Result<ProgramAnswer> run_program(fs::path const& program, std::vector<std::string> const& arguments, std::chrono::milliseconds time_limit,
    size_t max_output)
{
    std::vector<std::string> texts { program.string() };
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    auto const argv = argument_vector(texts);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return error(system_error_text(errno));
    FileDescriptor const read_end(output[0]);
    FileDescriptor write_end(output[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int const spawned = ::posix_spawn(&child, texts[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(write_end.release());
    if (spawned != 0)
        return error(system_error_text(spawned));

    auto const deadline = Clock::now() + time_limit;
    ProgramAnswer answer { .status = 0, .output = read_until(read_end.get(), deadline, max_output) };
    auto const status = TRY(wait_for_end(child, deadline));
    if (!status) {
        ::kill(child, SIGKILL);
        reap(child);
        return error("it did not end in time");
    }
    answer.status = exit_status(*status);
    return answer;
}

Result<std::optional<int>> start_program_and_watch(std::string const& program, std::vector<std::string> const& arguments,
    std::chrono::milliseconds grace, std::vector<std::string> const& unset)
{
    std::vector<std::string> texts { program };
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    auto const argv = argument_vector(texts);
    auto environment = environment_without(unset);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    int const spawned = ::posix_spawnp(&child, texts[0].c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return error(system_error_text(spawned));

    auto const status = wait_for_end(child, Clock::now() + grace);
    if (status && *status)
        return std::optional(exit_status(**status));
    try {
        std::thread([child] { reap(child); }).detach();
    } catch (std::system_error const&) {
        // Without a thread the ended program stays a zombie until this process ends.
    }
    return std::optional<int>();
}

Result<void> start_program_in_place(fs::path const& program, fs::path const& previous)
{
    auto started = start_program(program);
    if (started) {
        if (!previous.empty())
            ::unlink(previous.c_str());
        return {};
    }
    if (previous.empty() || ::rename(previous.c_str(), program.c_str()) != 0)
        return started;
    bool const restored = start_program(program).has_value();
    return error(started.error() + (restored ? "; the previous program was put back and started" : "; the previous program was put back"));
}

} // namespace lumvexa
