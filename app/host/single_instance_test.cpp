/*
 * Checks hand-overs between starts, with both sides played inside one process.
 * SingleInstance::claim makes the first caller the instance, and serve runs its listener thread
 * while the test's own thread acts as the later starts. Where a test must hold a hand-over half
 * way, it uses raw sockets on the same path in place of claim. Handlers run on the listener
 * thread, so results come back through a mutex, a promise or an atomic.
 */
#include "host/single_instance.h"

#include "core/file_descriptor.h"
#include "test_support/test_support.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace lumvexa::host {
namespace {

// The path fits: instance_socket_path keeps it under the size of sun_path, and the zeroed struct
// supplies the terminator.
sockaddr_un instance_address(fs::path const& folder)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto const socket_path = instance_socket_path(folder).native();
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
    return address;
}

// A connection to the instance socket of `folder`; -1 when it is refused.
FileDescriptor connect_to_instance(fs::path const& folder)
{
    auto const address = instance_address(folder);
    FileDescriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Connecting succeeds as soon as the kernel queues the connection, before the instance accepts
    // it.
    if (::connect(connection.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        return FileDescriptor(-1);
    return connection;
}

// What the instance answers on `connection` before it closes it (or 5 s pass).
std::string answer_on(int connection)
{
    timeval const timeout { 5, 0 };
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[16];
    ssize_t const got = ::recv(connection, buffer, sizeof buffer, 0);
    // A closed connection, an error and a timeout all read as empty text.
    return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

TEST(SingleInstance, LongFoldersGetAShortSocketPath)
{
    testing::TempDir folder;
    EXPECT_EQ(instance_socket_path(folder.path()), folder.path() / "instance.sock");
    // 120 characters in one name already exceed the 107 bytes a socket address holds, so this
    // takes the fallback under /tmp.
    auto const deep = folder.path() / std::string(120, 'd');
    auto const fallback = instance_socket_path(deep);
    EXPECT_LT(fallback.native().size(), 108u);
    EXPECT_EQ(fallback, instance_socket_path(deep)); // both starts find the same socket
    // One more letter changes the hash of the folder, and with it the socket's name.
    EXPECT_NE(fallback, instance_socket_path(folder.path() / std::string(121, 'd')));
    // lumvexa-cli hands requests to this socket itself, by the same rule.
    EXPECT_EQ(instance_socket_path("/c/" + std::string(120, 'd')),
        fs::path("/tmp/lumvexa-" + std::to_string(::getuid()) + "/instance-cde0e6f50daea658.sock"));
}

TEST(SingleInstance, LaterStartsHandTheirArgumentsOver)
{
    testing::TempDir folder;
    // The second folder is too long for a socket path, so the whole exchange runs once for each
    // place the socket can live.
    for (auto const& cache : { folder.path() / "cache", folder.path() / std::string(120, 'c') }) {
        auto first = SingleInstance::claim(cache, { "lumvexa" }, "/");
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(first->instance);

        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<std::vector<std::string>> received;
        first->instance->serve([&](std::vector<std::string> arguments, std::string folder_text) {
            std::lock_guard const lock(mutex);
            EXPECT_EQ(folder_text, "/home/user/Pictures");
            received.push_back(std::move(arguments));
            arrived.notify_all();
        });
        // The byte ff is not valid UTF-8. The hand-over travels as JSON text, so it arrives as the
        // replacement character, the bytes ef bf bd.
        for (auto const& arguments : { std::vector<std::string> { "lumvexa", "/a b.png" }, std::vector<std::string> { "lumvexa", "bad\xff" } }) {
            auto later = SingleInstance::claim(cache, arguments, "/home/user/Pictures");
            ASSERT_TRUE(later) << later.error();
            EXPECT_FALSE(later->instance);
            EXPECT_TRUE(later->confirmed);
        }
        std::unique_lock lock(mutex);
        // claim returns once the line is answered, and the handler runs only after that, so the
        // arguments may still be on their way.
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return received.size() == 2; }));
        // The order is fixed: the second claim starts after the first was answered, and one thread
        // runs the handlers in turn.
        EXPECT_EQ(received[0], (std::vector<std::string> { "lumvexa", "/a b.png" }));
        EXPECT_EQ(received[1], (std::vector<std::string> { "lumvexa", "bad\xef\xbf\xbd" }));
    }
}

TEST(SingleInstance, ConnectionsThatSendNothingHoldUpNoLaterStart)
{
    testing::TempDir folder;
    auto first = SingleInstance::claim(folder.path(), { "lumvexa" }, "/");
    ASSERT_TRUE(first && first->instance);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> received;
    first->instance->serve([&](std::vector<std::string> arguments, std::string) {
        std::lock_guard const lock(mutex);
        received = std::move(arguments);
        arrived.notify_all();
    });

    // Each of them may wait 5 s for its line; read one after the other, they would take 100 s.
    std::vector<FileDescriptor> idle;
    // Twenty stays below the 64 clients held at once, so none is pushed out to make room. It
    // exceeds the listen queue of 16, which the running listener thread keeps emptying.
    for (int i = 0; i < 20; ++i) {
        idle.push_back(connect_to_instance(folder.path()));
        ASSERT_GE(idle.back().get(), 0);
    }
    auto const start = std::chrono::steady_clock::now();
    auto later = SingleInstance::claim(folder.path(), { "lumvexa", "--later" }, "/");
    ASSERT_TRUE(later) << later.error();
    EXPECT_FALSE(later->instance);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !received.empty(); }));
    // Two seconds is well below the 5 s given to a single silent connection, so waiting out even
    // one of them would show.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(received, (std::vector<std::string> { "lumvexa", "--later" }));
}

TEST(SingleInstance, AnInstanceThatStopsAcceptingAnswersNoOneMore)
{
    testing::TempDir folder;
    auto first = SingleInstance::claim(folder.path(), { "lumvexa" }, "/");
    ASSERT_TRUE(first && first->instance);
    // The first later start's handler holds the listener thread, as one waiting for the main loop would.
    std::promise<void> entered;
    std::promise<void> release;
    // The handler blocks on this until the test calls release.set_value().
    auto const released = release.get_future().share();
    std::atomic<int> handled = 0;
    first->instance->serve([&](std::vector<std::string>, std::string) {
        // Only the first hand-over blocks. A promise takes one value, and a second set_value would
        // throw.
        if (handled++ == 0) {
            entered.set_value();
            released.wait();
        }
    });
    std::string const line = R"({"argv":["lumvexa"],"cwd":"/"})"
                             "\n";
    auto const answered = connect_to_instance(folder.path());
    ASSERT_EQ(::send(answered.get(), line.data(), line.size(), MSG_NOSIGNAL), ssize_t(line.size()));
    // The answer arrives although the handler is about to block, because the listener thread
    // answers before it calls the handler.
    EXPECT_EQ(answer_on(answered.get()), "ok\n");
    // From here on the listener thread is inside the handler and cannot accept the next
    // connection.
    entered.get_future().wait();
    // Connected while the listener is busy: not accepted yet.
    auto const waiting = connect_to_instance(folder.path());
    ASSERT_GE(waiting.get(), 0);
    // The line goes into the socket's buffer, which works without anyone having accepted the
    // connection.
    ASSERT_EQ(::send(waiting.get(), line.data(), line.size(), MSG_NOSIGNAL), ssize_t(line.size()));

    // Returns although the handler is still blocked: the listener thread does not hold the mutex
    // while a handler runs.
    first->instance->stop_accepting();
    EXPECT_LT(connect_to_instance(folder.path()).get(), 0) << "a new start is refused";
    // Back in its loop, the listener thread sees the stop and closes the listening socket, which
    // drops the queued connection.
    release.set_value();
    EXPECT_EQ(answer_on(waiting.get()), "") << "the waiting start is closed unanswered";
    // Destroying the instance joins the listener thread, so the count below is final.
    first->instance.reset();
    EXPECT_EQ(handled, 1);

    // The next start takes the ending instance's place.
    auto next = SingleInstance::claim(folder.path(), { "lumvexa" }, "/");
    ASSERT_TRUE(next) << next.error();
    // The claim finds nobody listening, removes the socket file left behind and binds its own.
    EXPECT_TRUE(next->instance);
}

TEST(SingleInstance, AStartClosedUnansweredLooksForTheNextInstance)
{
    testing::TempDir folder;
    // An instance that is ending: it reads the start's line, closes its socket and then the start's
    // connection, without answering.
    auto const address = instance_address(folder.path());
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    // The order matters: the listener is closed by hand first, and the connection by its
    // destructor at the end. When the claim sees its connection close, nobody listens any more.
    // Using release() keeps the descriptor from being closed a second time.
    std::thread ending([&] {
        FileDescriptor start(::accept(listener.get(), nullptr, nullptr));
        char buffer[4096];
        (void)::recv(start.get(), buffer, sizeof buffer, 0);
        ::close(listener.release());
    });
    // The first attempt is refused; the second finds no listener and makes this start the
    // instance.
    auto later = SingleInstance::claim(folder.path(), { "lumvexa", "--later" }, "/");
    // Joined before the assertions, since one that fails leaves the test, and destroying a thread
    // not yet joined ends the program.
    ending.join();
    ASSERT_TRUE(later) << later.error();
    ASSERT_TRUE(later->instance) << "none listens any more: this start becomes the instance";

    std::promise<std::vector<std::string>> received;
    later->instance->serve([&](std::vector<std::string> arguments, std::string) { received.set_value(std::move(arguments)); });
    auto third = SingleInstance::claim(folder.path(), { "lumvexa", "--third" }, "/");
    ASSERT_TRUE(third) << third.error();
    EXPECT_FALSE(third->instance);
    EXPECT_TRUE(third->confirmed);
    // Waits for the handler, which may run after the third claim has its answer.
    EXPECT_EQ(received.get_future().get(), (std::vector<std::string> { "lumvexa", "--third" }));
}

} // namespace
} // namespace lumvexa::host
