#include "automation/launch.h"

#include "automation/handoff.h"
#include "automation/json_text.h"
#include "automation/system.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumvexa::cli {

namespace {

// The native project's build file: a folder holding it is a project folder of a checkout.
constexpr std::string_view PROJECT_FILE = "CMakeLists.txt";

bool is_regular_file(std::string const& path)
{
    auto const status = file_status(path);
    return status && S_ISREG(status->st_mode);
}

// A path taken lexically: root or not, then its components ("." only in first place).
struct LexicalPath {
    bool absolute = false;
    std::vector<std::string> components;

    static LexicalPath from(std::string_view text)
    {
        LexicalPath path;
        path.absolute = text.starts_with('/');
        for (auto part : path_components(text, LeadingDot::Keep))
            path.components.emplace_back(part);
        return path;
    }

    // The root and the empty path have no parent; a single relative component has the empty one.
    std::optional<LexicalPath> parent() const
    {
        if (components.empty())
            return std::nullopt;
        LexicalPath up = *this;
        up.components.pop_back();
        return up;
    }

    std::string text() const
    {
        std::string out = absolute ? "/" : "";
        for (size_t i = 0; i < components.size(); ++i) {
            if (i > 0)
                out += '/';
            out += components[i];
        }
        return out;
    }
};

std::optional<std::string> folder_of_own_binary()
{
    std::string buffer(4096, '\0');
    ssize_t const length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
        return std::nullopt;
    buffer.resize(static_cast<size_t>(length));
    size_t const slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    buffer.resize(slash == 0 ? 1 : slash);
    return buffer;
}

bool is_executable_file(std::string const& path)
{
    return is_regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

// Runs in the grandchild between fork and exec: async-signal-safe calls only.
[[noreturn]] void become_application(int report_fd, char const* program, char* const* argv, char const* working_dir)
{
    struct sigaction defaults { };
    defaults.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        ::sigaction(signal_number, &defaults, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    int const null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        if (null_fd > 2)
            ::close(null_fd);
    }
    if (!working_dir || ::chdir(working_dir) == 0)
        ::execvp(program, argv);
    int const code = errno;
    (void)!::write(report_fd, &code, sizeof code);
    ::_exit(127);
}

uint64_t fnv1a(std::string_view text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

bool send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t const sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

// Hands `argv` to the instance already running for the cache folder, as a second start of the
// program would, without paying for that start. False when no instance of this user listens, or
// when it closes the hand-over without answering (it is ending and took nothing).
bool hand_over_to_running_instance(std::vector<std::string> const& argv)
{
    std::string const path = instance_socket_path(automation_cache_dir());
    sockaddr_un address {};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    FileDescriptor const socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 || ::connect(socket.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        return false;
    ucred peer {};
    socklen_t peer_size = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != ::getuid())
        return false;
    timeval const timeout { 10, 0 };
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Json arguments = Json::array();
    for (auto const& argument : argv)
        arguments.push_back(lossy_utf8(argument));
    auto const message = write_json(Json { { "argv", std::move(arguments) }, { "cwd", lossy_utf8(current_directory().value_or("")) } }, Layout::Compact);
    if (!message || !send_all(socket.get(), *message + "\n"))
        return false;
    // The instance answers once it holds the whole line. Like a second start, take no answer in
    // time as handed over: the line waits in the socket for it.
    char reply[8];
    ssize_t got = 0;
    while ((got = ::recv(socket.get(), reply, sizeof reply, 0)) < 0 && errno == EINTR) {
    }
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

} // namespace

std::string instance_socket_path(std::string const& cache_dir)
{
    std::string in_folder = join_path(cache_dir, "instance.sock");
    if (in_folder.size() < sizeof(sockaddr_un::sun_path))
        return in_folder;
    char name[64];
    std::snprintf(name, sizeof name, "instance-%016llx.sock", static_cast<unsigned long long>(fnv1a(cache_dir)));
    return "/tmp/lumvexa-" + std::to_string(::getuid()) + "/" + name;
}

std::string application_program()
{
    char const* configured = std::getenv("LUMVEXA_APP_BIN");
    if (configured && is_valid_utf8(configured)) {
        std::string const program = configured;
        // Resolved before the child may change folder, so a relative path means what it says here.
        if (program.find('/') != std::string::npos)
            return absolute_path(program);
        return program;
    }
    if (auto folder = folder_of_own_binary()) {
        std::string const beside = join_path(*folder, "lumvexa");
        if (is_executable_file(beside))
            return beside;
    }
    return "lumvexa";
}

std::vector<std::string> launch_arguments(AutomationRequest const& request, std::string const& request_path)
{
    std::vector<std::string> args { "--lumvexa-automation-request", request_path };
    if (!command_of(request).takes_focus || !request.options.focus)
        args.emplace_back("--lumvexa-no-focus");
    return args;
}

std::optional<std::string> development_working_dir(std::string_view program)
{
    auto folder = LexicalPath::from(program).parent();
    while (folder) {
        if (is_regular_file(join_path(folder->text(), PROJECT_FILE))) {
            if (auto const checkout = folder->parent();
                checkout && is_regular_file(join_path(join_path(checkout->text(), "dist"), "index.html")))
                return folder->text();
        }
        folder = folder->parent();
    }
    return std::nullopt;
}

Expected<Done, std::string> launch_application(AutomationRequest const& request, std::string const& request_path)
{
    std::string const program = application_program();
    std::vector<std::string> args = launch_arguments(request, request_path);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args) {
        if (arg.find('\0') != std::string::npos)
            return system_error_text(EINVAL);
        argv.push_back(arg.data());
    }
    if (hand_over_to_running_instance(args))
        return Done {};
    argv.push_back(nullptr);
    auto const working_dir = development_working_dir(program);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return system_error_text(errno);
    FileDescriptor report_read(report[0]);
    FileDescriptor report_write(report[1]);

    pid_t const intermediate = ::fork();
    if (intermediate < 0)
        return system_error_text(errno);
    if (intermediate == 0) {
        ::setsid();
        pid_t const child = ::fork();
        if (child == 0)
            become_application(report_write.get(), program.c_str(), argv.data(), working_dir ? working_dir->c_str() : nullptr);
        if (child < 0) {
            int const code = errno;
            (void)!::write(report_write.get(), &code, sizeof code);
        }
        ::_exit(0);
    }
    ::close(report_write.release());
    while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on exec: no bytes means the program runs; otherwise the child's errno.
    int code = 0;
    ssize_t count;
    do {
        count = ::read(report_read.get(), &code, sizeof code);
    } while (count < 0 && errno == EINTR);
    if (count == sizeof code)
        return system_error_text(code);
    return Done {};
}

} // namespace lumvexa::cli
