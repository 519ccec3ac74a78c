#include "host/single_instance.h"

#include "core/file_descriptor.h"
#include "test_support/test_support.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>

namespace lumvexa::host {
namespace {

TEST(SingleInstance, LongFoldersGetAShortSocketPath)
{
    testing::TempDir folder;
    EXPECT_EQ(instance_socket_path(folder.path()), folder.path() / "instance.sock");
    auto const deep = folder.path() / std::string(120, 'd');
    auto const fallback = instance_socket_path(deep);
    EXPECT_LT(fallback.native().size(), 108u);
    EXPECT_EQ(fallback, instance_socket_path(deep)); // both starts find the same socket
    EXPECT_NE(fallback, instance_socket_path(folder.path() / std::string(121, 'd')));
    // lumvexa-cli hands requests to this socket itself, by the same rule.
    EXPECT_EQ(instance_socket_path("/c/" + std::string(120, 'd')),
        fs::path("/tmp/lumvexa-" + std::to_string(::getuid()) + "/instance-cde0e6f50daea658.sock"));
}

TEST(SingleInstance, LaterStartsHandTheirArgumentsOver)
{
    testing::TempDir folder;
    for (auto const& cache : { folder.path() / "cache", folder.path() / std::string(120, 'c') }) {
        auto first = SingleInstance::claim(cache, { "lumvexa" }, "/");
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(*first);

        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<std::vector<std::string>> received;
        (*first)->serve([&](std::vector<std::string> arguments, std::string folder_text) {
            std::lock_guard const lock(mutex);
            EXPECT_EQ(folder_text, "/work");
            received.push_back(std::move(arguments));
            arrived.notify_all();
        });
        for (auto const& arguments : { std::vector<std::string> { "lumvexa", "/a b.png" }, std::vector<std::string> { "lumvexa", "bad\xff" } }) {
            auto later = SingleInstance::claim(cache, arguments, "/work");
            ASSERT_TRUE(later) << later.error();
            EXPECT_FALSE(*later);
        }
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return received.size() == 2; }));
        EXPECT_EQ(received[0], (std::vector<std::string> { "lumvexa", "/a b.png" }));
        EXPECT_EQ(received[1], (std::vector<std::string> { "lumvexa", "bad\xef\xbf\xbd" }));
    }
}

TEST(SingleInstance, ConnectionsThatSendNothingHoldUpNoLaterStart)
{
    testing::TempDir folder;
    auto first = SingleInstance::claim(folder.path(), { "lumvexa" }, "/");
    ASSERT_TRUE(first && *first);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> received;
    (*first)->serve([&](std::vector<std::string> arguments, std::string) {
        std::lock_guard const lock(mutex);
        received = std::move(arguments);
        arrived.notify_all();
    });

    // Each of them may wait 5 s for its line; read one after the other, they would take 100 s.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto const socket_path = instance_socket_path(folder.path()).native();
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
    std::vector<FileDescriptor> idle;
    for (int i = 0; i < 20; ++i) {
        idle.emplace_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::connect(idle.back().get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
    }
    auto const start = std::chrono::steady_clock::now();
    auto later = SingleInstance::claim(folder.path(), { "lumvexa", "--later" }, "/");
    ASSERT_TRUE(later) << later.error();
    EXPECT_FALSE(*later);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !received.empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(received, (std::vector<std::string> { "lumvexa", "--later" }));
}

} // namespace
} // namespace lumvexa::host
