#include "host/single_instance.h"

#include "core/file_descriptor.h"
#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "host/bridge_message.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace lumvexa::host {

namespace {

constexpr size_t MAX_MESSAGE = 1 << 20;
constexpr char const* ACK = "ok\n";
// How long a later start may take to send its line, and how many may be sending at once.
constexpr int CLIENT_SECONDS = 5;
constexpr size_t MAX_CLIENTS = 64;
// How long a later start waits for the running instance's answer.
constexpr int ANSWER_SECONDS = 10;
// How many instances a later start tries that close its hand-over unanswered (they are ending).
constexpr int HAND_OVER_ATTEMPTS = 3;

uint64_t fnv1a(std::string_view text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

Result<sockaddr_un> socket_address(fs::path const& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path)
        return error("socket path too long: " + path.native());
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return address;
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t const written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

// What has come of a line so far.
enum class Reading { Line,
    More,
    Failed };

// Appends what `fd` holds now (all of it unless it blocks) to `received`; a line feed completes the
// line, which is then cut off before it. The end of the stream, an error or an oversized line fail.
Reading read_some(int fd, std::string& received)
{
    char buffer[4096];
    while (received.size() <= MAX_MESSAGE) {
        ssize_t const got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Reading::More;
        if (got <= 0)
            return Reading::Failed;
        size_t const start = received.size();
        received.append(buffer, size_t(got));
        if (auto const end = received.find('\n', start); end != std::string::npos) {
            received.resize(end);
            return Reading::Line;
        }
    }
    return Reading::Failed;
}

void set_timeout(int fd, int seconds)
{
    timeval timeout { seconds, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

enum class HandOver {
    // The instance answered that it holds the launch.
    Confirmed,
    // No answer in time: the launch may still be taken.
    Unconfirmed,
    // The instance closed the connection without taking the launch.
    Refused,
};

// Sends the hand-over line to the running instance connected on `fd` and reads its answer.
HandOver hand_over(int fd, std::string const& line)
{
    set_timeout(fd, ANSWER_SECONDS);
    if (!write_all(fd, line))
        return HandOver::Refused;
    std::string answer;
    switch (read_some(fd, answer)) {
    case Reading::Line:
        return HandOver::Confirmed;
    case Reading::More:
        return HandOver::Unconfirmed;
    case Reading::Failed:
        break;
    }
    return HandOver::Refused;
}

// Connects to a running instance; nothing when none listens.
std::optional<FileDescriptor> connect_to(sockaddr_un const& address)
{
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return std::nullopt;
    if (::connect(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        return std::nullopt;
    return std::optional<FileDescriptor>(std::in_place, fd.release());
}

} // namespace

fs::path instance_socket_path(fs::path const& folder)
{
    auto const in_folder = folder / "instance.sock";
    if (in_folder.native().size() < sizeof(sockaddr_un::sun_path))
        return in_folder;
    char name[64];
    std::snprintf(name, sizeof name, "instance-%016llx.sock", static_cast<unsigned long long>(fnv1a(folder.native())));
    return fs::path("/tmp") / ("lumvexa-" + std::to_string(::getuid())) / name;
}

Result<SingleInstance::Claim> SingleInstance::claim(fs::path const& folder, std::vector<std::string> const& arguments,
    std::string const& working_folder)
{
    TRY(ensure_directory(folder));
    auto const socket_path = instance_socket_path(folder);
    if (socket_path.parent_path() != folder)
        TRY(ensure_private_folder(socket_path.parent_path()));
    auto const address = TRY(socket_address(socket_path));
    Json arguments_json = Json::array();
    for (auto const& argument : arguments)
        arguments_json.push_back(to_utf8_lossy(argument));
    auto const line = to_json_text(Json { { "argv", std::move(arguments_json) }, { "cwd", to_utf8_lossy(working_folder) } }) + "\n";

    for (int attempt = 1;; ++attempt) {
        // The lock makes "is one running? else become it" one step among racing starts.
        FileDescriptor const lock(::open((folder / "instance.sock.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (lock.get() < 0)
            return error("instance lock: " + system_error_text(errno));
        while (::flock(lock.get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                return error("instance lock: " + system_error_text(errno));
        }

        auto running = connect_to(address);
        if (!running) {
            // Nobody listens: whatever socket file is left is stale.
            ::unlink(socket_path.c_str());
            FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (listener.get() < 0
                || ::bind(listener.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0
                || ::chmod(socket_path.c_str(), 0600) != 0
                || ::listen(listener.get(), 16) != 0)
                return error("instance socket " + socket_path.native() + ": " + system_error_text(errno));
            return Claim { .instance = std::unique_ptr<SingleInstance>(new SingleInstance(listener.release())) };
        }
        if (auto const handed = hand_over(running->get(), line); handed != HandOver::Refused)
            return Claim { .confirmed = handed == HandOver::Confirmed };
        if (attempt == HAND_OVER_ATTEMPTS)
            return error("every running instance reached was ending and took no launch");
    }
}

SingleInstance::SingleInstance(int listener)
    : m_listener(listener)
{
}

SingleInstance::~SingleInstance()
{
    stop_accepting();
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void SingleInstance::stop_accepting()
{
    std::lock_guard const lock(m_mutex);
    // Refuses new connections and wakes the listener thread.
    if (!std::exchange(m_stopping, true) && m_listener >= 0)
        ::shutdown(m_listener, SHUT_RDWR);
}

void SingleInstance::serve(Handler handler)
{
    m_thread = std::thread([this, handler = std::move(handler)] { listen_loop(handler); });
}

namespace {

// A later start that has connected: what it sent so far, and until when it may send the rest.
struct Client {
    FileDescriptor socket;
    std::chrono::steady_clock::time_point deadline;
    std::string received;
};

// The hand-over line's arguments and working folder, to the handler; anything else is dropped.
void take_hand_over(std::string const& line, SingleInstance::Handler const& handler)
{
    Json const message = Json::parse(line, nullptr, false);
    auto const argv = message.is_object() ? message.find("argv") : message.end();
    if (argv == message.end() || !argv->is_array())
        return;
    std::vector<std::string> arguments;
    for (auto const& argument : *argv) {
        if (argument.is_string())
            arguments.push_back(argument.get<std::string>());
    }
    auto const cwd = message.find("cwd");
    std::string working_folder = cwd != message.end() && cwd->is_string() ? cwd->get<std::string>() : std::string();
    try {
        handler(std::move(arguments), std::move(working_folder));
    } catch (std::exception const& e) {
        std::fprintf(stderr, "single instance: %s\n", e.what());
    }
}

// Milliseconds until the nearest deadline, for poll; -1 (none) without clients.
int poll_timeout(std::list<Client> const& clients, std::chrono::steady_clock::time_point now)
{
    if (clients.empty())
        return -1;
    auto nearest = clients.front().deadline;
    for (auto const& client : clients)
        nearest = std::min(nearest, client.deadline);
    auto const wait = std::chrono::ceil<std::chrono::milliseconds>(nearest - now).count();
    return int(std::clamp<int64_t>(wait, 0, CLIENT_SECONDS * 1000));
}

// Reads what the clients polled in `revents` sent, answering and collecting each complete line;
// drops a client once its line is in, it failed or its time is up.
std::vector<std::string> take_lines(std::list<Client>& clients, std::vector<pollfd>::const_iterator revents,
    std::chrono::steady_clock::time_point now)
{
    std::vector<std::string> lines;
    for (auto client = clients.begin(); client != clients.end(); ++revents) {
        auto const reading = revents->revents ? read_some(client->socket.get(), client->received) : Reading::More;
        if (reading == Reading::Line) {
            (void)write_all(client->socket.get(), ACK);
            lines.push_back(std::move(client->received));
        }
        if (reading != Reading::More || now >= client->deadline)
            client = clients.erase(client);
        else
            ++client;
    }
    return lines;
}

// Accepts one later start of this user onto `clients`; false when the listener failed.
bool accept_client(int listener, std::list<Client>& clients, std::chrono::steady_clock::time_point now)
{
    FileDescriptor client(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (client.get() < 0) {
        if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
            return true;
        std::fprintf(stderr, "single instance: %s\n", system_error_text(errno).c_str());
        return false;
    }
    // Only this user's own processes may hand a launch over.
    ucred peer {};
    socklen_t peer_size = sizeof peer;
    if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != ::getuid())
        return true;
    // So many waiting at once: the one waiting longest makes room.
    if (clients.size() >= MAX_CLIENTS)
        clients.erase(std::min_element(clients.begin(), clients.end(), [](Client const& a, Client const& b) { return a.deadline < b.deadline; }));
    clients.push_back(Client { std::move(client), now + std::chrono::seconds(CLIENT_SECONDS), {} });
    return true;
}

} // namespace

void SingleInstance::listen_loop(Handler const& handler) noexcept
{
    // Later starts are read side by side, each against its own deadline: one that connects and
    // sends nothing holds up no other.
    std::list<Client> clients;
    std::vector<pollfd> polled;
    for (;;) {
        polled.assign(1, pollfd { m_listener, POLLIN, 0 });
        for (auto const& client : clients)
            polled.push_back(pollfd { client.socket.get(), POLLIN, 0 });
        if (::poll(polled.data(), polled.size(), poll_timeout(clients, std::chrono::steady_clock::now())) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "single instance: %s\n", system_error_text(errno).c_str());
            return;
        }

        auto const now = std::chrono::steady_clock::now();
        std::vector<std::string> lines;
        {
            std::lock_guard const lock(m_mutex);
            if (m_stopping) {
                // Closing the socket refuses the starts not accepted yet; those accepted go with
                // `clients`: all unanswered.
                ::close(std::exchange(m_listener, -1));
                return;
            }
            lines = take_lines(clients, polled.cbegin() + 1, now);
            if (polled[0].revents != 0 && !accept_client(m_listener, clients, now))
                return;
        }
        for (auto const& line : lines)
            take_hand_over(line, handler);
    }
}

} // namespace lumvexa::host
