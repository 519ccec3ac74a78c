// The request, handoff and ACK files that the application's tests read too (tests/golden).

#include "automation/execute.h"
#include "automation/held_status.h"
#include "automation/request.h"
#include "automation/result.h"
#include "automation/system.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumvexa::cli {
namespace {

using lumvexa::testing::golden_dir;
using lumvexa::testing::read_text;

// Part of the golden files' text: the paths inside them begin with it, so changing it means
// changing those files too.
constexpr char const* REQUEST_FOLDER = "/tmp/lumvexa-golden/automation-requests";

// Options as write_automation_request would leave them for a waiting request: the stem
// "1797400000000-show" gives an ack_path of REQUEST_FOLDER plus "/1797400000000-show.ack.json".
AutomationOptions waiting_options(std::string stem)
{
    AutomationOptions options;
    options.ack_path = std::string(REQUEST_FOLDER) + "/" + stem + ".ack.json";
    return options;
}

// A request that does not wait has no ack_path, so its golden text shows the form without one.
AutomationOptions submitting_options()
{
    AutomationOptions options;
    options.wait = false;
    return options;
}

// A golden file's name and the request whose encoded text must equal that file.
struct GoldenRequest {
    char const* file;
    AutomationRequest request;
};

// Nine requests over seven body types. Bodies are filled by position, so a reordered or inserted
// field in a request struct changes what these lines mean. The values include ones that are easy
// to encode differently: UTF-8 outside ASCII, quotes, a backslash, 2.0 and 0.00001.
std::vector<GoldenRequest> golden_requests()
{
    // The raw label stays in the request, while the file name has the cleaned one: "nightly run
    // #3" becomes "nightlyrun3". The ACK lies in output_dir here, not in REQUEST_FOLDER.
    AutomationOptions labelled = waiting_options("1797400000000-nightly-run");
    labelled.json = true;
    labelled.label = "nightly run #3";
    labelled.output_dir = "/tmp/lumvexa-golden/out";
    labelled.ack_path = "/tmp/lumvexa-golden/out/1797400000000-nightlyrun3.ack.json";

    AutomationOptions unfocused = submitting_options();
    unfocused.focus = false;

    return {
        { "request-show.json",
            { waiting_options("1797400000000-show"),
                ShowRequest { "/photos/caf\xC3\xA9 \"quoted\" \\ back.png", std::nullopt, std::nullopt, AutomationView::Actual, 2.0 } } },
        { "request-show-folder.json",
            { submitting_options(), ShowRequest { std::nullopt, "/photos", "/photos/b.png", AutomationView::Fit, 0.00001 } } },
        { "request-compare.json",
            { waiting_options("1797400000000-compare"),
                CompareRequest { "/photos/a.png", "/photos/b.png", CompareMode::Difference, true, false, true, true } } },
        { "request-pin.json",
            { unfocused, PinRequest { std::nullopt, false, true, PinSource::CompareResult, PinPosition::Center, WindowSize { 420, 300 }, 0.5, false } } },
        { "request-board.json",
            { labelled,
                BoardRequest { { "/photos/a.png", "/photos/b.png", "/photos/c.png" }, std::nullopt, 9, false, true, true, AutomationView::Fit, true } } },
        { "request-board-folder.json",
            { submitting_options(), BoardRequest { {}, "/photos", 4, true, false, std::nullopt, AutomationView::Center, false } } },
        { "request-dir-compare.json",
            { waiting_options("1797400000000-dir-compare"),
                DirCompareRequest { "/photos/left", "/photos/right", DirComparePairing::NormalizedName, DirCompareStart::LargestDiff,
                    CompareMode::Overlay, true, false, 5000 } } },
        { "request-snapshot.json",
            { waiting_options("1797400000000-snapshot"),
                SnapshotRequest { SnapshotWorkspace::Pin, "pin-7", SnapshotFormat::Png, false, "/tmp/out.png" } } },
        { "request-clipboard-watch.json",
            { waiting_options("1797400000000-clipboard-watch"),
                ClipboardWatchRequest { ClipboardWatchAction::Configure, "Ctrl+Alt+A", "auto" } } },
    };
}

// Compares text and not parsed JSON, so key order, spacing and number format are all part of the
// contract with the application.
TEST(Golden, RequestFilesAreWrittenByteForByte)
{
    for (auto const& golden : golden_requests()) {
        SCOPED_TRACE(golden.file);
        auto const text = request_text(golden.request);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text.value(), read_text(golden_dir() / golden.file));
    }
}

TEST(Golden, HandoffNamesTheRequestFile)
{
    auto const content = read_text(golden_dir() / "1797400000000-4242-compare.handoff");
    // The whole content is the path, without a line end, just as write_handoff writes it.
    EXPECT_EQ(content, std::string(REQUEST_FOLDER) + "/1797400000000-compare.json");
}

// Decoding and encoding again must give the same bytes, which shows that no field of these ACKs is
// lost, reordered or reformatted on the way.
TEST(Golden, AcksDecodeAndWriteBackUnchanged)
{
    for (char const* file : { "1797400000000-compare.ack.json", "1797400000000-pin-failed.ack.json" }) {
        SCOPED_TRACE(file);
        auto const bytes = read_text(golden_dir() / file);
        auto const result = decode_automation_result(bytes);
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(automation_result_json(result.value()).value(), bytes);
    }
    auto const ok = decode_automation_result(read_text(golden_dir() / "1797400000000-compare.ack.json")).value();
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.workspace, "compare");
    EXPECT_EQ(ok.metrics["similarity"], 0.9875);
    // With false as second argument the result prints as plain text: the message, then a line for
    // the warning, with no line end after it.
    EXPECT_EQ(print_automation_result(ok, false), "Compared a.png and b.png.\nWarning: b.png is larger; it was scaled to fit.");

    auto const failed = decode_automation_result(read_text(golden_dir() / "1797400000000-pin-failed.ack.json")).value();
    EXPECT_FALSE(failed.ok);
    // For a failed result the line is built from error_code and message.
    EXPECT_EQ(print_automation_result(failed, false), "Lumvexa pin_failed failed: The pin window could not be opened.");
}

// Calls held_answer directly, with no waiting. It takes the ACK's path and finds the status file
// beside it, so the ACK itself need not exist.
TEST(Golden, StatusFilesTellTheWaitingToolWhereTheRequestStands)
{
    lumvexa::testing::TempDir dir;
    auto const ack = (dir / "1797400000000-show.ack.json").string();
    for (auto const& [file, error_code] : std::initializer_list<std::pair<char const*, char const*>> {
             { "1797400000000-show-terms.held", "request_held_for_terms" },
             { "1797400000000-show-reload.held", "request_held_for_reload" },
             { "1797400000000-show-queued.held", "request_still_running" },
             { "1797400000000-show-running.held", "request_still_running" },
         }) {
        // The golden process id and start time stand for a process that lives.
        auto status = read_text(golden_dir() / file);
        // The process named in the status must be alive for "queued" and "running" to count, so
        // this test's own pid and start time are put in. Both numbers must occur in all four
        // files: a failed find returns npos, and replace then throws std::out_of_range.
        status.replace(status.find("4242"), 4, std::to_string(::getpid()));
        status.replace(status.find("98765"), 5, std::to_string(process_stat("self")->start_time));
        // All passes write to the one name derived from ack, each replacing the status before it.
        lumvexa::testing::write_text(automation_held_path(ack), status);
        auto const answer = held_answer(ack);
        ASSERT_TRUE(answer) << file;
        EXPECT_EQ(answer->error_code, error_code) << file;
    }
}

} // namespace
} // namespace lumvexa::cli
