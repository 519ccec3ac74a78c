/*
 * Starts programs with posix_spawn and follows them by polling waitpid against a steady-clock
 * deadline, which changes of the wall time don't move. The starters build their argument vector
 * and file actions alike, then differ in what becomes of the child: its output is collected, a
 * thread reaps it, it is left alone, or a byte is awaited from it on a socket. take_ready_report
 * and report_ready are the child's half of that last exchange and share one descriptor, so the
 * first must run before the second. The remaining functions identify a process by its /proc stat
 * line.
 */
#include "core/process.h"

#include "core/file_descriptor.h"
#include "core/files.h"
#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace lumvexa {

namespace {

using Clock = std::chrono::steady_clock;

// argv for posix_spawn: the program's path, then `arguments`; points into `texts`.
std::vector<char*> argument_vector(std::vector<std::string>& texts)
{
    // The pointers stay valid only while `texts` is neither changed nor destroyed, so callers keep
    // it alive past the spawn. The null entry marks the end for posix_spawn.
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

int exit_status(int wait_status)
{
    // A program ended by SIGKILL, signal 9, gives 128 + 9 = 137, as a shell would report it.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Reads `fd` until it closes or `deadline` passes, keeping the first `max_output` bytes.
std::string read_until(int fd, Clock::time_point deadline, size_t max_output)
{
    std::string output;
    for (;;) {
        // Rounded up, so that 0.4 ms left polls for 1 ms; rounding down would give 0 and end the
        // reading before the deadline.
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return output;
        pollfd waiting { .fd = fd, .events = POLLIN, .revents = 0 };
        int const ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // 0 is the time running out, below 0 a failed poll; both keep what was read so far.
        if (ready <= 0)
            return output;
        char buffer[4096];
        ssize_t const count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return output;
        // With a bound of 10, 8 bytes held and 5 read, min(5, 10 - 8) appends 2. Once the bound is
        // reached 0 bytes are appended, but reading goes on so that the program does not block on
        // a full pipe.
        output.append(buffer, std::min(static_cast<size_t>(count), max_output - std::min(max_output, output.size())));
    }
}

// Waits for `child` to end and collects it.
void reap(pid_t child)
{
    // A signal handled by this process may interrupt the wait, which is then taken up again; any
    // other failure ends it.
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
            // The size test comes first, so that the index is within the text. The "=" makes the
            // whole name match: "LUMVEXA_PROBE" does not drop "LUMVEXA_PROBE_KEPT=1".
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
        // With WNOHANG the call answers 0 at once while the child still runs.
        pid_t const ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return std::optional(status);
        if (ended < 0 && errno != EINTR)
            return error(system_error_text(errno));
        // Tested after waitpid, so that even a deadline already past allows one look at the child.
        // run_program needs this, since reading the output may have used up the time.
        if (Clock::now() >= deadline)
            return std::optional<int>();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The descriptor number under which a program started awaiting its report finds it.
constexpr int READY_FD = 3;

// This process's environment with `added` ("NAME=value") in place of the variables of those names.
std::vector<std::string> environment_with(std::vector<std::string> const& added)
{
    std::vector<std::string> names;
    // An entry without "=" counts as a name in full, as find then gives npos.
    for (auto const& variable : added)
        names.push_back(variable.substr(0, variable.find('=')));
    std::vector<std::string> environment;
    for (char* entry : environment_without(names)) {
        // The last pointer is the null that ends the vector, and a string cannot be made from it.
        if (entry)
            environment.emplace_back(entry);
    }
    environment.insert(environment.end(), added.begin(), added.end());
    return environment;
}

// Starts `command` with standard input on /dev/null, standard output and error shared, `kept` (when
// not -1, and above READY_FD) as READY_FD and no other descriptor.
Result<pid_t> spawn_alone(std::vector<std::string> command, std::vector<std::string> const& added, int kept = -1)
{
    // `command` is taken by value because argv needs writable characters; it and `environment`
    // must live until posix_spawn returns.
    auto const argv = argument_vector(command);
    auto environment = environment_with(added);
    auto const envp = argument_vector(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (kept >= 0)
        posix_spawn_file_actions_adddup2(&actions, kept, READY_FD);
    // File actions run in the order they were added. Closing has to come after the dup2, or `kept`
    // would be gone before it was copied to 3; with a kept descriptor closing starts at 4,
    // otherwise at 3.
    posix_spawn_file_actions_addclosefrom_np(&actions, kept >= 0 ? READY_FD + 1 : READY_FD);
    pid_t child = 0;
    // posix_spawn answers once the program runs, or with the reason it could not be started.
    int const spawned = ::posix_spawn(&child, command[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0)
        return error(system_error_text(spawned));
    return child;
}

// Whether one byte, the report, arrives on `fd`; clears `open` once the other end is closed.
bool read_report(int fd, bool& open)
{
    char byte = 0;
    ssize_t const count = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    // A count of 0 means the other end is closed. EAGAIN and EINTR only mean that there is nothing
    // to read yet, so the socket stays open for a later call.
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        open = false;
    return count == 1;
}

// The descriptor from take_ready_report to report_ready; -1 when there is none, or when the report
// has been sent.
int taken_ready_fd = -1;

} // namespace

Result<ProgramAnswer> run_program(fs::path const& program, std::vector<std::string> const& arguments, std::chrono::milliseconds time_limit,
    size_t max_output)
{
    std::vector<std::string> texts { program.string() };
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    auto const argv = argument_vector(texts);
    int output[2];
    // Close-on-exec keeps both ends out of the started program; the dup2 copy at 1 does not carry
    // the flag and stays open there.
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
    // This process must close its own write end before reading: the pipe ends only when the last
    // writer is gone, and read_until would otherwise wait until the deadline.
    int const spawned = ::posix_spawn(&child, texts[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(write_end.release());
    if (spawned != 0)
        return error(system_error_text(spawned));

    // One deadline covers both reading and waiting, so the two together stay within `time_limit`.
    auto const deadline = Clock::now() + time_limit;
    // The output is read before waiting for the end, because a program that fills the pipe could
    // not end until someone reads. One that closes its output early and runs on is caught by the
    // wait below.
    ProgramAnswer answer { .status = 0, .output = read_until(read_end.get(), deadline, max_output) };
    auto const status = TRY(wait_for_end(child, deadline));
    // The kill has to come first, since reap waits without a limit.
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
    // posix_spawnp does the lookup on PATH; `environment` borrows the strings of `environ`, minus
    // the unset ones.
    int const spawned = ::posix_spawnp(&child, texts[0].c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return error(system_error_text(spawned));

    auto const status = wait_for_end(child, Clock::now() + grace);
    // A child that still runs and a wait that failed both go on to the reaper thread. The child's
    // id is captured by value, since the thread outlives this call.
    if (status && *status)
        return std::optional(exit_status(**status));
    try {
        std::thread([child] { reap(child); }).detach();
    } catch (std::system_error const&) {
        // Without a thread the ended program stays a zombie until this process ends.
    }
    return std::optional<int>();
}

Result<void> start_program_detached(std::vector<std::string> const& command, std::vector<std::string> const& added)
{
    TRY(spawn_alone(command, added));
    return {};
}

Result<StartReport> start_program_awaiting_ready(fs::path const& program, std::chrono::milliseconds limit)
{
    int ends[2];
    // Sockets rather than a pipe: recv can then look without blocking, and take_ready_report
    // accepts nothing but a socket.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return error(system_error_text(errno));
    FileDescriptor const ours(ends[0]);
    // Above READY_FD, so that placing it there clears its close-on-exec flag.
    FileDescriptor theirs(::fcntl(ends[1], F_DUPFD_CLOEXEC, READY_FD + 1));
    ::close(ends[1]);
    if (theirs.get() < 0)
        return error(system_error_text(errno));
    auto const child = TRY(spawn_alone({ program.string() }, { std::string(READY_FD_VARIABLE) + "=" + std::to_string(READY_FD) }, theirs.get()));
    // Only the program holds its end now: its end closes when it ends.
    ::close(theirs.release());

    // Each round looks for the report, then for the end, then at the clock, so a report or an end
    // noticed in the last round wins over the deadline.
    auto const deadline = Clock::now() + limit;
    bool open = true;
    for (;;) {
        // Once the other end is closed, poll would return at once every time and the loop would
        // spin. A negative descriptor is ignored by poll, which then just waits its 10 ms.
        pollfd waiting { .fd = open ? ours.get() : -1, .events = POLLIN, .revents = 0 };
        ::poll(&waiting, 1, 10);
        if (waiting.revents != 0 && read_report(ours.get(), open))
            return StartReport { .outcome = StartOutcome::Ready };
        int status = 0;
        pid_t const ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            // The program may have reported and ended between the poll and waitpid. The byte is
            // still in the socket, so a last look keeps it from being taken for a program that
            // never came up.
            if (open && read_report(ours.get(), open))
                return StartReport { .outcome = StartOutcome::Ready };
            return StartReport { .outcome = StartOutcome::Ended, .status = exit_status(status) };
        }
        if (ended < 0 && errno != EINTR)
            return error(system_error_text(errno));
        if (Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            reap(child);
            return StartReport { .outcome = StartOutcome::Silent };
        }
    }
}

void take_ready_report()
{
    char const* value = std::getenv(READY_FD_VARIABLE);
    if (!value)
        return;
    int const fd = std::atoi(value);
    struct stat info { };
    // Text that is no number gives 0 and is refused along with the standard streams. The flag is
    // set only after the descriptor proves to be a socket, and the variable is removed whether or
    // not it was accepted.
    if (fd > 2 && ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode) && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0)
        taken_ready_fd = fd;
    ::unsetenv(READY_FD_VARIABLE);
}

void report_ready()
{
    // The exchange below puts -1 back, which makes a second call end here. MSG_NOSIGNAL keeps a
    // parent that has gone from ending this program with SIGPIPE.
    if (taken_ready_fd < 0)
        return;
    (void)::send(taken_ready_fd, "1", 1, MSG_NOSIGNAL);
    ::close(std::exchange(taken_ready_fd, -1));
}

namespace {

// A stat line is a few hundred bytes.
constexpr size_t MAX_PROCESS_STAT_BYTES = 4096;

std::optional<ProcessStat> read_process_stat(std::string const& name)
{
    auto const line = read_regular_file(fs::path("/proc") / name / "stat", MAX_PROCESS_STAT_BYTES);
    return line ? parse_process_stat(*line) : std::nullopt;
}

} // namespace

std::optional<ProcessStat> parse_process_stat(std::string_view line)
{
    // The name is in parentheses; only the last ")" closes it.
    auto const name_end = line.rfind(')');
    if (name_end == std::string_view::npos)
        return std::nullopt;
    // Fields 3 to 22, after the name.
    std::vector<std::string_view> fields;
    std::string_view const rest = line.substr(name_end + 1);
    constexpr std::string_view SEPARATORS = " \n";
    size_t at = 0;
    // Field 3, the state, lands at index 0 and field 22, the start time, at index 19, so 20 fields
    // are enough and the rest of the line is not split.
    while (fields.size() < 20 && (at = rest.find_first_not_of(SEPARATORS, at)) != std::string_view::npos) {
        auto const end = std::min(rest.find_first_of(SEPARATORS, at), rest.size());
        fields.push_back(rest.substr(at, end - at));
        at = end;
    }
    if (fields.size() < 20 || fields.front().size() != 1)
        return std::nullopt;
    std::string_view const start = fields.back();
    uint64_t start_time = 0;
    auto const [end, failure] = std::from_chars(start.data(), start.data() + start.size(), start_time);
    // An overflowing number sets `failure`, and "-1" fails because the target is unsigned;
    // "98765x" converts but stops before the end, so it is refused by the second test.
    if (failure != std::errc() || end != start.data() + start.size())
        return std::nullopt;
    return ProcessStat { fields.front().front(), start_time };
}

std::optional<uint64_t> own_start_time()
{
    // Read once and kept, as the start time of a process does not change; the language makes the
    // first call thread-safe.
    static std::optional<uint64_t> const own = [] {
        auto const stat = read_process_stat("self");
        return stat ? std::optional(stat->start_time) : std::nullopt;
    }();
    return own;
}

bool process_runs(int64_t pid, std::optional<uint64_t> start_time)
{
    // No process has an id outside this range, so /proc is not asked.
    if (pid < 1 || pid > std::numeric_limits<pid_t>::max())
        return false;
    auto const stat = read_process_stat(std::to_string(pid));
    // A zombie has ended; 'X' is a process being torn down.
    if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x')
        return false;
    return !start_time || *start_time == stat->start_time;
}

} // namespace lumvexa
