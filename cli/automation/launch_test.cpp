#include "automation/launch.h"

#include "automation/json_text.h"
#include "automation/system.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace lumvexa::cli {
namespace {

namespace fs = std::filesystem;
using lumvexa::testing::read_text;
using lumvexa::testing::ScopedEnv;
using lumvexa::testing::TempDir;
using lumvexa::testing::write_text;

// Builds a request around `body` with focus wanted unless the caller says otherwise, so a
// --lumvexa-no-focus seen with the default comes from the command itself.
AutomationRequest request_of(RequestBody body, bool focus = true)
{
    AutomationRequest request { {}, std::move(body) };
    request.options.focus = focus;
    return request;
}

// Waits for the stand-in's record of its start.
std::string wait_for_record(fs::path const& folder)
{
    // Polls because launch_application returns once exec has succeeded, which can be before the
    // program has written anything. 500 rounds of 10 ms give it about five seconds.
    for (int i = 0; i < 500; ++i) {
        for (auto const& entry : fs::directory_iterator(folder)) {
            std::string const text = read_text(entry.path());
            // A record counts only once it has its stderr entry, so a file caught half written is
            // read again in the next round.
            if (text.find("stderr ") != std::string::npos)
                return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // An empty text makes the caller's searches for expected entries fail, so a timeout shows up
    // there.
    return {};
}

TEST(Launch, NoFocusFlagFollowsTheCommandAndFocus)
{
    std::string const path = "/r/1-show.json";
    using Args = std::vector<std::string>;
    Args const focused { "--lumvexa-automation-request", path };
    Args const unfocused { "--lumvexa-automation-request", path, "--lumvexa-no-focus" };
    EXPECT_EQ(launch_arguments(request_of(ShowRequest {}), path), focused);
    EXPECT_EQ(launch_arguments(request_of(ShowRequest {}, false), path), unfocused);
    // Pin and clipboard watch get the flag although focus is wanted, because these commands do not
    // take focus; show and snapshot do, so only the option can add it for them.
    EXPECT_EQ(launch_arguments(request_of(PinRequest {}), path), unfocused);
    EXPECT_EQ(launch_arguments(request_of(ClipboardWatchRequest {}), path), unfocused);
    EXPECT_EQ(launch_arguments(request_of(SnapshotRequest {}), path), focused);
}

TEST(Launch, ProgramChoice)
{
    {
        ScopedEnv bin("LUMVEXA_APP_BIN", "/opt/lumvexa");
        EXPECT_EQ(application_program(), "/opt/lumvexa");
    }
    {
        // A name with a slash is made absolute before any child changes folder. The next case has
        // no slash and stays as it is, left to the PATH search of execvp.
        ScopedEnv bin("LUMVEXA_APP_BIN", "build/lumvexa");
        EXPECT_EQ(application_program(), fs::current_path().string() + "/build/lumvexa");
    }
    {
        ScopedEnv bin("LUMVEXA_APP_BIN", "lumvexa-dev");
        EXPECT_EQ(application_program(), "lumvexa-dev");
    }
    // A value that is not UTF-8 is treated as if the variable were unset, so the choice falls
    // through to the program's own folder and then to the bare name.
    ScopedEnv bin("LUMVEXA_APP_BIN", "\xFF");
    EXPECT_EQ(application_program(), "lumvexa") << "nothing named lumvexa beside the test binary: PATH";
}

TEST(Launch, DevelopmentFolderWalk)
{
    TempDir dir;
    auto const n = dir / "C" / "N";
    write_text(n / "CMakeLists.txt", "");
    write_text(n / "build" / "debug" / "lumvexa", "");
    std::string const program = (n / "build" / "debug" / "lumvexa").string();
    EXPECT_EQ(development_working_dir(program), std::nullopt) << "C has no dist/index.html";
    fs::create_directories(dir / "C" / "dist" / "index.html");
    EXPECT_EQ(development_working_dir(program), std::nullopt) << "a folder is no index.html";
    fs::remove(dir / "C" / "dist" / "index.html");
    write_text(dir / "C" / "dist" / "index.html", "");
    EXPECT_EQ(development_working_dir(program), n.string());
    // Doubled slashes and inner "." components vanish when the path is split, so the folder comes
    // back in its plain form.
    EXPECT_EQ(development_working_dir(n.string() + "//build/./debug//lumvexa"), n.string());

    // Now two folders qualify: build/debug, whose parent holds dist/index.html, and N above it.
    // The walk goes upwards and stops at the first match.
    write_text(n / "build" / "debug" / "CMakeLists.txt", "");
    write_text(n / "build" / "dist" / "index.html", "");
    EXPECT_EQ(development_working_dir(program), (n / "build" / "debug").string()) << "the program's own folder comes first";

    EXPECT_EQ(development_working_dir("lumvexa"), std::nullopt);
    // Neither this nor "/" has a parent, so the walk ends before looking at any folder.
    EXPECT_EQ(development_working_dir(""), std::nullopt);
    EXPECT_EQ(development_working_dir("/"), std::nullopt);
}

TEST(Launch, ChildRunsDetachedWithTheRequestPath)
{
    TempDir dir;
    // No instance runs for this cache folder, so the program starts.
    ScopedEnv cache("LUMVEXA_CACHE_DIR", (dir / "cache").string());
    fs::create_directories(dir / "record");
    ScopedEnv bin("LUMVEXA_APP_BIN", LUMVEXA_STAND_IN_BIN);
    ScopedEnv record("LUMVEXA_STAND_IN_RECORD", (dir / "record").string());
    ScopedEnv mode("LUMVEXA_STAND_IN_MODE", "silent");
    // The space and the non-ASCII letter show that the path arrives as one unchanged argument; no
    // shell splits it.
    std::string const path = (dir / "with space \xC3\xA9.json").string();
    ASSERT_TRUE(launch_application(request_of(PinRequest {}), path).has_value());
    std::string const seen = wait_for_record(dir / "record");
    EXPECT_NE(seen.find("arg --lumvexa-automation-request\narg " + path + "\narg --lumvexa-no-focus\n"), std::string::npos) << seen;
    // The child stays in this process's folder, since it changes folder only when
    // development_working_dir finds one.
    EXPECT_NE(seen.find("cwd " + fs::current_path().string() + "\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("sid " + std::to_string(::getsid(0)) + "\n"), std::string::npos) << "own session";
    for (char const* stream : { "stdin", "stdout", "stderr" })
        EXPECT_NE(seen.find(std::string(stream) + " /dev/null\n"), std::string::npos) << stream;
    // -1 means there is no child at all, while 0 would mean one is still running.
    // launch_application has already reaped the intermediate process, and the program itself was
    // orphaned by that process's exit.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours is left to reap";
}

TEST(Launch, StartFailuresCarryTheSystemText)
{
    TempDir cache;
    ScopedEnv cache_dir("LUMVEXA_CACHE_DIR", cache.path().string());
    {
        ScopedEnv bin("LUMVEXA_APP_BIN", "");
        EXPECT_EQ(launch_application(request_of(ShowRequest {}), "/r.json").error(), "No such file or directory (os error 2)");
    }
    TempDir dir;
    write_text(dir / "not-executable", "");
    // A configured program is not checked beforehand, so the refusal comes from exec in the
    // grandchild, whose errno travels back through the pipe.
    ScopedEnv bin("LUMVEXA_APP_BIN", (dir / "not-executable").string());
    EXPECT_EQ(launch_application(request_of(ShowRequest {}), "/r.json").error(), "Permission denied (os error 13)");
}

TEST(Launch, InstanceSocketFollowsTheApplicationsRule)
{
    EXPECT_EQ(instance_socket_path("/c"), "/c/instance.sock");
    // The folder has 123 characters, so with "/instance.sock" the path is too long for a socket
    // address. The hash covers the folder alone, not the socket path.
    EXPECT_EQ(instance_socket_path("/c/" + std::string(120, 'd')),
        "/tmp/lumvexa-" + std::to_string(::getuid()) + "/instance-cde0e6f50daea658.sock");
}

// A socket listening where the instance running for `cache_dir` would; -1 when it cannot.
FileDescriptor listen_as_instance(std::string const& cache_dir)
{
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string const socket_path = instance_socket_path(cache_dir);
    // Copying without a length check relies on instance_socket_path returning only paths that fit;
    // the zeroed address supplies the terminating null.
    std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
    // Once listen succeeds, a connection can queue before anyone calls accept, so the tests need
    // not wait for their instance thread to get that far.
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener.get(), 1) != 0)
        return FileDescriptor(-1);
    return listener;
}

TEST(Launch, RunningInstanceTakesTheRequestWithoutAStart)
{
    TempDir cache;
    ScopedEnv cache_dir("LUMVEXA_CACHE_DIR", cache.path().string());
    ScopedEnv bin("LUMVEXA_APP_BIN", "/nonexistent/lumvexa"); // a start would fail
    auto const listener = listen_as_instance(cache.path().string());
    ASSERT_GE(listener.get(), 0);
    std::string line;
    std::thread instance([&] {
        FileDescriptor client(::accept(listener.get(), nullptr, nullptr));
        char buffer[4096];
        // A stream may deliver the message in pieces, so the line feed marks its end. Only then is
        // the answer sent, as launch_application takes any reply to mean the whole line was
        // received.
        while (!line.ends_with('\n')) {
            ssize_t const got = ::recv(client.get(), buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            line.append(buffer, size_t(got));
        }
        (void)::send(client.get(), "ok\n", 3, MSG_NOSIGNAL);
    });
    auto const launched = launch_application(request_of(CompareRequest {}, false), "/r.json");
    // Joining comes before the assertions: `line` is written by the thread, and a failed ASSERT
    // would return while the thread is still joinable, which terminates the process.
    instance.join();
    ASSERT_TRUE(launched.has_value()) << launched.error();
    auto const message = parse_json(line);
    ASSERT_TRUE(message.has_value()) << line;
    // The program name comes first, as in a real argv, even though that program is never started
    // here.
    EXPECT_EQ((*message)["argv"], Json({ "/nonexistent/lumvexa", "--lumvexa-automation-request", "/r.json", "--lumvexa-no-focus" }));
    EXPECT_EQ((*message)["cwd"], fs::current_path().string());
}

TEST(Launch, AnInstanceThatClosesUnansweredLeavesTheRequestToAStart)
{
    TempDir cache;
    ScopedEnv cache_dir("LUMVEXA_CACHE_DIR", cache.path().string());
    ScopedEnv bin("LUMVEXA_APP_BIN", "/nonexistent/lumvexa");
    auto const listener = listen_as_instance(cache.path().string());
    ASSERT_GE(listener.get(), 0);
    // An instance that is ending: it closes the connection without taking the request.
    std::thread instance([&] { FileDescriptor client(::accept(listener.get(), nullptr, nullptr)); });
    auto const launched = launch_application(request_of(CompareRequest {}, false), "/r.json");
    instance.join();
    // This error can only come from a failed exec, which proves that the unanswered hand-over led
    // on to a start.
    EXPECT_EQ(launched.error(), "No such file or directory (os error 2)") << "the program is started";
}

} // namespace
} // namespace lumvexa::cli
