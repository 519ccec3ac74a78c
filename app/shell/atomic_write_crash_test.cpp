/*
 * Starts a separate writer process over and over, kills it with SIGKILL after a random delay and
 * checks that the target still holds a whole version no older than the last one seen. Each round
 * passes the next version number to the writer, so the version read back is both the check of this
 * round and the starting point of the following one. After the last kill, one housekeeping run has
 * to clear the temporary files out of the target's directory.
 */
#include "core/cache_housekeeping.h"
#include "core/files.h"

#include "helpers/versioned_content.h"
#include "test_support/test_support.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumvexa {
namespace {

using testing::TempDir;

// Starts the writer and returns once it runs (it reports on a pipe).
pid_t start_writer(fs::path const& target, int64_t first_version)
{
    std::string const program = LUMVEXA_ATOMIC_WRITER_BIN;
    std::string const path = target.string();
    std::string const version = std::to_string(first_version);
    // posix_spawn takes pointers to non-const char but leaves the strings unchanged; the three
    // std::string locals own the bytes and have to live until the call.
    char* const argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), const_cast<char*>(version.c_str()), nullptr };
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    // The parent has closed its write end, so read returns 0 instead of waiting forever when the
    // writer exits without reporting.
    char byte;
    if (pid > 0 && ::read(ready[0], &byte, 1) != 1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ::close(ready[0]);
    return pid;
}

// A writer killed at random points while it replaces a file leaves the old or the new content,
// never a torn file; its temporary files are gone after the next housekeeping.
TEST(AtomicWriteCrashSafety, SigkillLeavesAWholeVersion)
{
    TempDir dir;
    testing::ScopedEnv cache("LUMVEXA_CACHE_DIR", (dir / "cache").string());
    auto const target = dir / "cache/automation-requests/request.json";
    ASSERT_TRUE(write_file_atomic(target, testing::versioned_content(0)));

    // A fixed seed repeats the same delays in each run, though not the same kill points.
    std::mt19937 random(12345);
    int64_t version = 0;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        pid_t const pid = start_writer(target, version + 1);
        // The test has to stop here on failure: kill with a pid of -1 would signal every process
        // this user may signal.
        ASSERT_GT(pid, 0);
        // Every fifth round lets one replacement complete first, so a slow machine still makes progress.
        if (rounds % 5 == 0) {
            auto const patience = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (testing::version_of(testing::read_text(target)) <= version && std::chrono::steady_clock::now() < patience)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Waits 0 to 19.999 ms, so the kills land at different points of a replacement.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";

        auto const found = testing::version_of(testing::read_text(target));
        ASSERT_GE(found, version) << "torn or lost content after round " << rounds;
        version = found;
    }
    EXPECT_GT(version, 0) << "the writer never completed a replacement";
    // The 1 taken off is the target itself; the rest of the directory counts as leftovers.
    auto const leftovers = std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()) - 1;
    std::printf("%d kills, %td temporary files left, last version %lld\n", rounds, leftovers, static_cast<long long>(version));

    run_cache_housekeeping();
    std::vector<fs::path> left;
    for (auto const& entry : fs::directory_iterator(target.parent_path()))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path> { "request.json" });
}

} // namespace
} // namespace lumvexa
