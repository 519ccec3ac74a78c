#include "automation/execute.h"

#include "automation/held_status.h"
#include "automation/system.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumvexa::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumvexa::testing::TempDir;
using lumvexa::testing::write_text;

constexpr char const* ACK = R"({"ok":false,"command":"pin","workspace":"pin","message":"m","artifacts":[],"metrics":{},"warnings":[],"error_code":"pin_failed","path":null})";

TEST(SubmittedResult, MessagesByRequest)
{
    auto const submitted = [](RequestBody body) {
        return submitted_result(AutomationRequest { {}, std::move(body) }, "/r/1-x.json");
    };
    struct Row {
        AutomationResult result;
        std::optional<std::string> workspace;
        std::string message;
    };
    Row const rows[] = {
        { submitted(ShowRequest { "/data/set/cat.png", {}, {}, {}, {} }), "free-compare", "Opened Lumvexa Free Compare for cat.png." },
        { submitted(ShowRequest { {}, "/data/set/", {}, {}, {} }), "browse", "Opened Lumvexa Browse for set." },
        { submitted(ShowRequest {}), "browse", "Opened Lumvexa Browse." },
        { submitted(CompareRequest { "/a/x.png", "/b/y.png", CompareMode::Difference }), "compare",
            "Opened Lumvexa Folder Compare for x.png and y.png in difference mode." },
        { submitted(PinRequest { "/a/x.png" }), "pin", "Pinned x.png in Lumvexa." },
        { submitted(PinRequest { {}, true }), "pin", "Pinned the clipboard image in Lumvexa." },
        { submitted(PinRequest { {}, false, true }), "pin", "Pinned the current Lumvexa view." },
        { submitted(BoardRequest { {}, "/photos/" }), "free-compare", "Opened Lumvexa Free Compare from photos." },
        { submitted(BoardRequest { { "/a", "/b", "/c" } }), "free-compare", "Opened Lumvexa Free Compare with 3 image(s)." },
        { submitted(BoardRequest {}), "free-compare", "Opened Lumvexa Free Compare with 0 image(s)." },
        { submitted(DirCompareRequest { "/l/", "/" }), "compare", "Opened Lumvexa Folder Compare for directories l and /." },
        { submitted(SnapshotRequest {}), std::nullopt, "Submitted Lumvexa snapshot request via /r/1-x.json." },
        { submitted(SnapshotRequest { SnapshotWorkspace::FreeCompare }), "free-compare", "Submitted Lumvexa snapshot request via /r/1-x.json." },
        { submitted(ClipboardWatchRequest { ClipboardWatchAction::Configure }), std::nullopt, "Updated Lumvexa clipboard auto pin: configure." },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_TRUE(row.result.ok);
        EXPECT_EQ(row.result.workspace, row.workspace);
        EXPECT_EQ(row.result.message, row.message);
        EXPECT_FALSE(row.result.error_code || row.result.path);
    }
}

class AckWaitTest : public ::testing::Test {
protected:
    std::string ack() const { return (m_dir / "1-pin.ack.json").string(); }
    Expected<AutomationResult, CliError> wait(AckWait limits = { 5ms, 200ms }) const
    {
        return wait_for_ack(ack(), (m_dir / "1-pin.json").string(), "pin", limits);
    }
    TempDir m_dir;
};

TEST_F(AckWaitTest, AnAckThatIsThereIsReadAtOnce)
{
    write_text(ack(), ACK);
    auto const start = std::chrono::steady_clock::now();
    auto const result = wait({ 10s, 20s });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->error_code, "pin_failed") << "a failed ACK is an answer, not an error";
}

TEST_F(AckWaitTest, AnAckWrittenLaterIsPickedUp)
{
    std::thread writer([&] {
        std::this_thread::sleep_for(50ms);
        // The application publishes an ACK by a rename; so does this writer.
        write_text(ack() + ".part", ACK);
        fs::rename(ack() + ".part", ack());
    });
    auto const result = wait({ 5ms, 5s });
    writer.join();
    EXPECT_TRUE(result.has_value());
}

TEST_F(AckWaitTest, Failures)
{
    auto const timeout = wait();
    ASSERT_FALSE(timeout.has_value());
    EXPECT_EQ(timeout.error(), (CliError { "pin", "ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + (m_dir / "1-pin.json").string(), ack() }));

    fs::create_directories(ack());
    auto const folder = wait();
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().error_code, "ack_read_failed");
    EXPECT_EQ(folder.error().message, "Unable to read automation ACK: Is a directory (os error 21)");
    fs::remove(ack());

    write_text(ack(), " \n");
    auto const empty = wait();
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().error_code, "ack_decode_failed");
    EXPECT_TRUE(empty.error().message.starts_with("Unable to decode automation ACK: ")) << empty.error().message;
    EXPECT_EQ(empty.error().path, ack());
}

TEST_F(AckWaitTest, ATimeOutWhileTheApplicationHoldsTheRequestSaysWhy)
{
    auto const request = (m_dir / "1-pin.json").string();
    std::string const own = R"({"held":"running","pid":)" + std::to_string(::getpid()) + R"(,"start_time":)";
    uint64_t const start_time = process_stat("self")->start_time;
    // A child that has ended and is not reaped yet: a zombie, which kill(pid, 0) still finds.
    pid_t const zombie = ::fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0)
        ::_exit(0);
    ASSERT_TRUE(lumvexa::testing::eventually([&] { return process_stat(std::to_string(zombie))->state == 'Z'; }));
    struct Case {
        std::string status;
        std::string error_code;
        std::string message;
    };
    for (auto const& c : std::initializer_list<Case> {
             { R"({"held":"terms"})", "request_held_for_terms", "Lumvexa is waiting for its terms to be accepted; the request will run once they are. Request: " + request },
             { R"({"held":"reload"})", "request_held_for_reload", "Lumvexa is waiting for its windows to be reloaded; the request will run once they are. Request: " + request },
             { R"({"held":"queued"})", "request_still_running",
                 "Lumvexa has taken the request and will carry it out after the requests before it; it will finish on its own, do not send it again. Request: " + request },
             { R"({"held":"running"})", "request_still_running",
                 "Lumvexa has taken the request and is still carrying it out; it will finish on its own, do not send it again. Request: " + request },
             { R"({"held":"running","pid":)" + std::to_string(::getpid()) + "}", "request_still_running",
                 "Lumvexa has taken the request and is still carrying it out; it will finish on its own, do not send it again. Request: " + request },
             { own + std::to_string(start_time) + "}", "request_still_running",
                 "Lumvexa has taken the request and is still carrying it out; it will finish on its own, do not send it again. Request: " + request },
             // The process that held it has ended without answering (it is gone, a zombie, or its id
             // now names another process), or the status names none.
             { R"({"held":"running","pid":2147483647})", "ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + request },
             { R"({"held":"running","pid":)" + std::to_string(zombie) + "}", "ack_timeout",
                 "Timed out waiting for Lumvexa to complete the request. Request: " + request },
             { own + std::to_string(start_time + 1) + "}", "ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + request },
             { R"({"held":"running","pid":0})", "ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + request },
             { R"({"held":"later"})", "ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + request },
             { "{", "ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + request },
         }) {
        write_text(m_dir / "1-pin.held", c.status);
        auto const outcome = wait();
        ASSERT_FALSE(outcome.has_value()) << c.status;
        EXPECT_EQ(outcome.error(), (CliError { "pin", c.error_code, c.message, ack() })) << c.status;
    }
    ASSERT_EQ(::waitpid(zombie, nullptr, 0), zombie);
    EXPECT_EQ(automation_held_path("/r/17-show.ack.json"), "/r/17-show.held");
}

} // namespace
} // namespace lumvexa::cli
