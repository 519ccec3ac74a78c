/*
 * Checks how a request ends for the command line tool: the wording of submitted results, and what
 * wait_for_ack makes of ACK and status files placed in a temporary folder. The fixture fixes the
 * names (1-pin.json, 1-pin.ack.json and 1-pin.held) and short limits, so a test puts files there,
 * calls wait() and compares the outcome. The status file matters only once the wait has run out
 * without an ACK, so tests of it write no ACK. No application is started; the tests play its part.
 */
#include "automation/execute.h"

#include "automation/held_status.h"
#include "automation/system.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumvexa::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumvexa::testing::TempDir;
using lumvexa::testing::write_text;

// An ACK of a request that failed. It has to decode into a value all the same, so the tests tell
// "answered" from "no answer" by has_value() and not by ok.
constexpr char const* ACK = R"({"ok":false,"command":"pin","workspace":"pin","message":"m","artifacts":[],"metrics":{},"warnings":[],"error_code":"pin_failed","path":null})";

TEST(SubmittedResult, MessagesByRequest)
{
    // Default options and one fixed request path serve all rows; the path shows up in the snapshot
    // messages alone.
    auto const submitted = [](RequestBody body) {
        return submitted_result(AutomationRequest { {}, std::move(body) }, "/r/1-x.json");
    };
    struct Row {
        AutomationResult result;
        std::optional<std::string> workspace;
        std::string message;
    };
    // Messages name the last part of a path, with a trailing slash ignored: "/data/set/" gives
    // "set" and "/photos/" gives "photos", while "/" has no such part and stays "/". A workspace
    // of nullopt means the request does not settle one, as with a snapshot that names none.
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
        // Submitting is reported as success, so neither an error code nor a path may be set.
        EXPECT_FALSE(row.result.error_code || row.result.path);
    }
}

// The tests in this group share names but not files: GoogleTest builds a new fixture, and so a new
// m_dir, for each test.
class AckWaitTest : public ::testing::Test {
protected:
    // The ".ack.json" ending matters, because the status file's name is derived from this one by
    // putting ".held" in its place.
    std::string ack() const { return (m_dir / "1-pin.ack.json").string(); }
    // The 200 ms default keeps tests that must time out short. Tests that expect an ACK from
    // another thread pass a longer limit.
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
    // With a poll interval of 10 s, a sleep before the first look would break the bound of 1 s
    // below.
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
    // The ACK comes after about 50 ms; the 5 s limit leaves room for a slow machine and costs
    // nothing when the ACK is found.
    auto const result = wait({ 5ms, 5s });
    // Joined before the result is judged, since destroying a thread that is still joinable ends
    // the process.
    writer.join();
    EXPECT_TRUE(result.has_value());
}

TEST_F(AckWaitTest, Failures)
{
    // Nothing has been written yet, neither ACK nor status file, so this runs to the limit and
    // gets the plain timeout text.
    auto const timeout = wait();
    ASSERT_FALSE(timeout.has_value());
    EXPECT_EQ(timeout.error(), (CliError { "pin", "ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + (m_dir / "1-pin.json").string(), ack() }));

    // A folder under the ACK's name ends the polling, as any file status does, and the failure
    // then comes from the read and not from a timeout.
    fs::create_directories(ack());
    auto const folder = wait();
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().error_code, "ack_read_failed");
    EXPECT_EQ(folder.error().message, "Unable to read automation ACK: Is a directory (os error 21)");
    fs::remove(ack());

    // White space can be read but is not JSON, so this passes the read and fails in the decoder.
    write_text(ack(), " \n");
    auto const empty = wait();
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().error_code, "ack_decode_failed");
    EXPECT_TRUE(empty.error().message.starts_with("Unable to decode automation ACK: ")) << empty.error().message;
    EXPECT_EQ(empty.error().path, ack());
}

// The ACK and the status file are read as the application writes them: a regular file of its own,
// within its size. Anything else is an answer at once, never a wait on a FIFO nor a read without end.
TEST_F(AckWaitTest, TheAckAndTheStatusFileAreReadOnlyFromRegularFilesOfTheirSize)
{
    // Holds the real content in the link case, away from both names that are read.
    auto const target = m_dir / "target";
    using Place = std::function<void(fs::path const&, std::string const& content, size_t cap)>;
    // One way to put something under a name, and the two outcomes expected of it: first as the
    // ACK, then as the status file. An unusable ACK is an error of its own, while an unusable
    // status file just leaves the ordinary timeout.
    struct Case {
        char const* kind;
        Place place;
        // Why the ACK cannot be read; empty when it is.
        std::string ack_fault;
        // The answer for the status file, when no ACK comes.
        char const* held_code;
    };
    Case const cases[] = {
        { "a regular file", [](fs::path const& path, std::string const& content, size_t) { write_text(path, content); }, "", "request_still_running" },
        { "a link to a regular file",
            [&](fs::path const& path, std::string const& content, size_t) {
                // The content behind the link is good, so a failure can only come from the link
                // itself.
                write_text(target, content);
                fs::create_symlink(target, path);
            },
            "Too many levels of symbolic links (os error 40)", "ack_timeout" },
        { "a link to /dev/zero", [](fs::path const& path, std::string const&, size_t) { fs::create_symlink("/dev/zero", path); },
            "Too many levels of symbolic links (os error 40)", "ack_timeout" },
        { "a FIFO", [](fs::path const& path, std::string const&, size_t) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "Not a regular file.",
            "ack_timeout" },
        { "a folder", [](fs::path const& path, std::string const&, size_t) { fs::create_directory(path); }, "Is a directory (os error 21)",
            "ack_timeout" },
        { "a file over the cap", [](fs::path const& path, std::string const& content, size_t cap) { write_text(path, content + std::string(cap + 1 - content.size(), ' ')); },
            "File is larger than " + std::to_string(MAX_ACK_BYTES) + " bytes.", "ack_timeout" },
    };
    auto const held = m_dir / "1-pin.held";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.kind);
        // First round: the file stands in for the ACK. Padding with spaces up to cap + 1 bytes
        // keeps the JSON valid, so the oversized case fails for its size and not for its content.
        c.place(ack(), ACK, MAX_ACK_BYTES);
        auto const read = wait();
        if (c.ack_fault.empty()) {
            EXPECT_TRUE(read.has_value());
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), (CliError { "pin", "ack_read_failed", "Unable to read automation ACK: " + c.ack_fault, ack() }));
        }
        // remove_all deletes a link and not what it points to, so /dev/zero is left alone and
        // target needs a removal of its own.
        fs::remove_all(ack());
        fs::remove_all(target);

        // Second round: no ACK exists now, so the wait runs out after 20 ms and the same kind of
        // file is met as the status. The content names no pid, which still counts as running.
        c.place(held, R"({"held":"running"})", MAX_HELD_STATUS_BYTES);
        auto const timed_out = wait({ 5ms, 20ms });
        ASSERT_FALSE(timed_out.has_value());
        EXPECT_EQ(timed_out.error().error_code, c.held_code);
        fs::remove_all(held);
        fs::remove_all(target);
    }
}

TEST_F(AckWaitTest, ATimeOutWhileTheApplicationHoldsTheRequestSaysWhy)
{
    auto const request = (m_dir / "1-pin.json").string();
    // Left open at the end so that cases can add a start time, right or wrong, and the closing
    // brace.
    std::string const own = R"({"held":"running","pid":)" + std::to_string(::getpid()) + R"(,"start_time":)";
    // A pid can be used again after its process ends; together with the start time it names one
    // process. The case with start_time + 1 plays such a reused pid.
    uint64_t const start_time = process_stat("self")->start_time;
    // A child that has ended and is not reaped yet: a zombie, which kill(pid, 0) still finds.
    pid_t const zombie = ::fork();
    ASSERT_GE(zombie, 0);
    // _exit leaves the child without running the exit handlers and stream flushes it inherited
    // from the test process.
    if (zombie == 0)
        ::_exit(0);
    // fork returns before the child has ended, so wait until it shows state Z; until then it would
    // count as a living holder.
    ASSERT_TRUE(lumvexa::testing::eventually([&] { return process_stat(std::to_string(zombie))->state == 'Z'; }));
    struct Case {
        std::string status;
        std::string error_code;
        std::string message;
    };
    // The pid 2147483647 is the largest 32-bit value and above what Linux hands out, so no process
    // has it. Leaving pid out and giving 0 differ: the first is accepted as running, the second is
    // not. An unknown "held" word and broken JSON both fall back to the timeout.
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
        // Overwrites the same status file in each pass. With no ACK, all twelve cases wait the
        // full 200 ms.
        write_text(m_dir / "1-pin.held", c.status);
        auto const outcome = wait();
        ASSERT_FALSE(outcome.has_value()) << c.status;
        EXPECT_EQ(outcome.error(), (CliError { "pin", c.error_code, c.message, ack() })) << c.status;
    }
    // Reaped only after the loop, since reaping removes the process entry that the zombie case
    // relies on.
    ASSERT_EQ(::waitpid(zombie, nullptr, 0), zombie);
    EXPECT_EQ(automation_held_path("/r/17-show.ack.json"), "/r/17-show.held");
}

} // namespace
} // namespace lumvexa::cli
