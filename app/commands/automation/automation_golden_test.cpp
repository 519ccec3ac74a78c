// The files lumvexa-cli and the application exchange, read from the shared golden files.

#include "commands/automation/automation_intake.h"
#include "commands/automation/automation_result.h"
#include "commands/automation/native_requests.h"
#include "commands/automation/request_hold.h"
#include "core/process.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumvexa {
namespace {

namespace fs = std::filesystem;
using testing::golden_dir;
using testing::read_text;

// The golden files' text without the blanks between tokens (their strings hold no ": " or line feed).
std::string compact_text(std::string pretty)
{
    std::string out;
    for (size_t i = 0; i < pretty.size(); ++i) {
        // A line feed is dropped together with the blanks that indent the next line, so an opening
        // brace, a line feed, two blanks and "wait": true come out as {"wait":true.
        if (pretty[i] == '\n') {
            while (i + 1 < pretty.size() && pretty[i + 1] == ' ')
                ++i;
        } else if (pretty.compare(i, 3, "\": ") == 0) {
            // The match begins at the quote that closes a key. Adding 2 here and 1 in the loop
            // head passes quote, colon and blank, and only the blank is lost.
            out += "\":";
            i += 2;
        } else {
            out += pretty[i];
        }
    }
    return out;
}

TEST(AutomationGolden, RequestFilesReadAndWriteBackInTheirOrder)
{
    for (auto const* name : { "request-show.json", "request-show-folder.json", "request-compare.json", "request-pin.json", "request-board.json",
             "request-board-folder.json", "request-dir-compare.json", "request-snapshot.json", "request-clipboard-watch.json" }) {
        SCOPED_TRACE(name);
        auto const path = golden_dir() / name;
        auto const request = deserialize_automation_request(read_text(path));
        ASSERT_TRUE(request) << request.error();
        std::string compact;
        serialize_automation_request(*request, compact);
        // Comparing text, not parsed values, makes the order of the members count as well.
        EXPECT_EQ(compact, compact_text(read_text(path)));
    }
}

TEST(AutomationGolden, AckFilesAreWrittenByteForByte)
{
    auto const compare = read_text(golden_dir() / "1797400000000-compare.ack.json");
    auto const result = read_automation_result(Json::parse(compare));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(render_automation_ack(*result), compare);

    testing::TempDir dir;
    auto const ack = dir / "1797400000000-pin.ack.json";
    AutomationRequest const pin { AutomationOptions { .ack_path = ack.string() }, PinRequest { .clipboard = true } };
    ::testing::internal::CaptureStderr();
    acknowledge_direct_pin(pin, error("The pin window could not be opened."));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text(ack), read_text(golden_dir() / "1797400000000-pin-failed.ack.json"));
}

TEST(AutomationGolden, StatusFilesAreWrittenByteForByte)
{
    testing::TempDir dir;
    auto const ack = dir / "1797400000000-show.ack.json";
    // All four holds go to the same status file, so each round also shows that a later hold fully
    // replaces the text of the one before.
    for (auto const hold : { AutomationHold::Terms, AutomationHold::Reload, AutomationHold::Queued, AutomationHold::Running }) {
        record_automation_hold(ack, hold);
        auto const golden = "1797400000000-show-" + std::string(enum_text(hold)) + ".held";
        auto expected = read_text(golden_dir() / golden);
        // The golden text holds a fixed process number and start time, which are swapped for those
        // of this test process before comparing. A golden file without them would make replace
        // throw, as find would answer npos.
        expected.replace(expected.find("4242"), 4, std::to_string(::getpid()));
        expected.replace(expected.find("98765"), 5, std::to_string(*own_start_time()));
        EXPECT_EQ(read_text(dir / "1797400000000-show.held"), expected) << golden;
        auto const status = read_automation_hold(dir / "1797400000000-show.held");
        ASSERT_TRUE(status) << golden;
        EXPECT_EQ(status->hold, hold) << golden;
        // The file just written names the running test process, so its holder counts as alive.
        EXPECT_TRUE(status->holder_runs) << golden;
    }
}

TEST(AutomationGolden, TheHandoffNamesTheRequestWhoseAckPathIsItsOwn)
{
    auto const handoff = read_text(golden_dir() / "1797400000000-4242-compare.handoff");
    auto const request = deserialize_automation_request(read_text(golden_dir() / "request-compare.json"));
    ASSERT_TRUE(request);
    EXPECT_EQ(automation_ack_path_for(handoff), fs::path(*request->options.ack_path));

    testing::TempDir cache;
    // The variable has to be set before automation_handoffs_dir is called, because the folder is
    // worked out from the cache folder at each call.
    testing::ScopedEnv env("LUMVEXA_CACHE_DIR", cache.path().string());
    testing::write_text(automation_handoffs_dir() / "1797400000000-4242-compare.handoff", handoff);
    // The same text serves as file content and as the path asked for. Only the file's side is
    // trimmed, so the golden text must not end in a line feed for the two to match.
    discard_matching_handoff(handoff);
    EXPECT_TRUE(list_handoff_files(automation_handoffs_dir()).empty());
}

} // namespace
} // namespace lumvexa
