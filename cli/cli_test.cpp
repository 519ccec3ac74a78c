// lumvexa-cli run as a program: arguments in; exit status, standard output and standard error out.

#include "automation/result.h"
#include "cli.h"
#include "test_support/run_process.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>

namespace lumvexa::cli {
namespace {

namespace fs = std::filesystem;
using lumvexa::testing::ProcessOutput;
using lumvexa::testing::read_text;
using lumvexa::testing::run_process;
using lumvexa::testing::TempDir;
using lumvexa::testing::write_text;

// The expected output of a failed command, built with the tool's own printer: comparing with it
// checks the command, code, message and path, but not the JSON layout itself. The line feed is the
// one print_line adds.
std::string error_json(std::string command, std::string code, std::string message, std::optional<std::string> path = {})
{
    auto error = cli_error(std::move(command), std::move(code), std::move(message));
    error.path = std::move(path);
    return print_automation_result(parse_error_result(error), true) + "\n";
}

// Runs the real program in a temporary folder that serves as its working directory and holds its
// cache. GoogleTest builds a new fixture for each test, so the request files one test counts are
// not mixed with another's.
class CliProgram : public ::testing::Test {
protected:
    CliProgram()
    {
        // The contents are plain text on purpose: commands given these paths still succeed, so the
        // tool needs the files to exist but not to be images.
        write_text(m_dir / "a.png", "not really a png");
        write_text(m_dir / "b.png", "not really a png either");
        fs::create_directories(m_dir / "photos");
    }

    ProcessOutput run(std::vector<std::string> args, std::vector<std::string> env = {}, std::string input = {})
    {
        args.insert(args.begin(), LUMVEXA_CLI_BIN);
        // The defaults go ahead of the test's own entries, and tests count on the later entry
        // winning: LUMVEXA_STAND_IN_MODE=fail has to prevail over the bare name placed here.
        env.insert(env.begin(), { "LUMVEXA_CACHE_DIR=" + cache().string(), std::string("LUMVEXA_APP_BIN=") + LUMVEXA_STAND_IN_BIN, "LUMVEXA_STAND_IN_MODE", "LUMVEXA_STAND_IN_RECORD" });
        return run_process(args, input, env, m_dir.path());
    }

    fs::path cache() const { return m_dir / "cache"; }
    fs::path requests() const { return cache() / "automation-requests"; }
    std::string path(char const* name) const { return (m_dir / name).string(); }

    // Lists one folder without descending, so handoffs must be asked for by their own folder. A
    // suffix of ".json" also matches ".ack.json" files.
    std::vector<fs::path> files_in(fs::path const& folder, std::string_view suffix) const
    {
        std::vector<fs::path> out;
        // With an error code the iterator of a missing folder is simply at its end, so the result
        // is empty instead of an exception.
        std::error_code ignored;
        for (auto const& entry : fs::directory_iterator(folder, ignored)) {
            if (entry.path().string().ends_with(suffix))
                out.push_back(entry.path());
        }
        // Directory order is unspecified; sorting makes indexing the result repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir m_dir;
};

// `out` is compared whole, so it has to include the final line feed.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
};

// Covers what is settled before a request is written. Argument errors end with status 2 and appear
// as JSON on standard output, with or without --json.
TEST_F(CliProgram, HelpVersionAndArgumentErrors)
{
    std::string const usage = std::string(USAGE_TEXT) + "\n";
    // Spelled out rather than built from the constants, so a change of version, key order or
    // spacing shows up here.
    std::string const version_json = "{\"name\":\"Lumvexa\",\"ok\":true,\"version\":\"1.3.1\"}\n";
    std::string const missing_command = error_json("unknown", "missing_command",
        "Expected one of: show, compare, pin, board, dir-compare, snapshot, clipboard-watch.");
    // Several rows fix which check comes first. "--version --json show" has three words, so it
    // misses the version shortcuts and the parser refuses --version. "help --label" reports the
    // missing value before the unknown command, and "zz --output-dir a.png" reports the bad folder
    // before the unknown zz.
    Case const cases[] = {
        { { "--help" }, 0, usage },
        { { "-h" }, 0, usage },
        { { "help" }, 0, usage },
        { { "--version" }, 0, "Lumvexa 1.3.1\n" },
        { { "-V" }, 0, "Lumvexa 1.3.1\n" },
        { { "version" }, 0, "Lumvexa 1.3.1\n" },
        { { "--json", "--version" }, 0, version_json },
        { { "version", "--json" }, 0, version_json },
        { {}, 2, missing_command },
        { { "--json" }, 2, missing_command },
        { { "--label", "x" }, 2, missing_command },
        { { "--version", "--json", "show" }, 2, error_json("unknown", "unknown_argument", "Unknown global argument before command: --version") },
        { { "--json", "--help" }, 2, error_json("unknown", "unknown_argument", "Unknown global argument before command: --help") },
        { { "help", "show" }, 2, error_json("help", "unknown_command", "Unknown Lumvexa CLI command: help") },
        { { "-h", "show" }, 2, error_json("-h", "unknown_command", "Unknown Lumvexa CLI command: -h") },
        { { "help", "--label" }, 2, error_json("help", "missing_value", "--label requires a value.") },
        { { "mcp", "--stdio", "--json" }, 2, error_json("mcp", "unknown_command", "Unknown Lumvexa CLI command: mcp") },
        { { "Show" }, 2, error_json("Show", "unknown_command", "Unknown Lumvexa CLI command: Show") },
        { { "--x" }, 2, error_json("unknown", "unknown_argument", "Unknown global argument before command: --x") },
        { { "show", "--image", "--json" }, 2, error_json("show", "missing_value", "--image requires a value.") },
        { { "show", "--help" }, 2, error_json("show", "unknown_argument", "Unknown argument: --help") },
        { { "show", "--image", "missing.png" }, 2, error_json("show", "path_not_found", "Image path does not exist.", path("missing.png")) },
        { { "zz", "--output-dir", "a.png" }, 2, error_json("zz", "invalid_output_dir", "--output-dir must be a directory.", path("a.png")) },
        { { "show", "\xFF" }, 2, error_json("unknown", "invalid_argument", "Arguments must be valid UTF-8.") },
    };
    for (auto const& c : cases) {
        // Names the failing argument list, as the expectations below are shared by all rows.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        auto const output = run(c.args);
        EXPECT_EQ(output.status, c.status);
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(output.err, "");
    }
    // Pins the length computed at compile time; editing a summary or an option line means updating
    // this number.
    EXPECT_EQ(USAGE_TEXT.size(), 953u);
    EXPECT_FALSE(fs::exists(requests())) << "a rejected command line writes nothing";
}

// Follows a request through to its ACK, then checks how a failure reported by the application
// looks in JSON and in text.
TEST_F(CliProgram, CommandsWaitForTheApplicationsAck)
{
    auto const output = run({ "compare", "--a", "a.png", "--b", "b.png", "--label", "ci run" });
    ASSERT_EQ(output.status, 0) << output.out;
    auto const request = files_in(requests(), ".json");
    ASSERT_EQ(request.size(), 2u); // the request and its ACK
    // The space in the label "ci run" is dropped in the file name. The suffix "-cirun.json" leaves
    // out the ACK, which ends in "-cirun.ack.json".
    auto const request_file = files_in(requests(), "-cirun.json").at(0);
    EXPECT_EQ(output.out, "stand-in handled " + request_file.filename().string() + "\n");
    EXPECT_EQ(output.err, "");
    // Requests are for their owner alone: mode 0600 for the file and 0700 for the folder. The mask
    // keeps just the permission bits under comparison.
    EXPECT_EQ(fs::status(request_file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(requests()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A failure told by the application gives status 1, not 2, since the command line itself was
    // valid.
    auto const json = run({ "--json", "pin", "--clipboard" }, { "LUMVEXA_STAND_IN_MODE=fail" });
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"error_code\": \"stand_in_failed\""), std::string::npos) << json.out;
    EXPECT_TRUE(json.out.starts_with("{\n  \"ok\": false,\n  \"command\": \"pin\",")) << json.out;

    auto const text = run({ "pin", "--clipboard" }, { "LUMVEXA_STAND_IN_MODE=fail" });
    EXPECT_EQ(text.status, 1);
    EXPECT_TRUE(text.out.starts_with("Lumvexa stand_in_failed failed: stand-in handled ")) << text.out;
}

TEST_F(CliProgram, NoWaitReportsTheRequestAsSubmitted)
{
    Case const cases[] = {
        { { "--no-wait", "show", "--image", "a.png" }, 0, "Opened Lumvexa Free Compare for a.png.\n" },
        { { "show", "--folder", "photos/", "--no-wait" }, 0, "Opened Lumvexa Browse for photos.\n" },
        { { "--no-wait", "compare", "--a", "a.png", "--b", "b.png", "--mode", "overlay" }, 0,
            "Opened Lumvexa Folder Compare for a.png and b.png in overlay mode.\n" },
        { { "--no-wait", "board", "--images", "a.png", "b.png" }, 0, "Opened Lumvexa Free Compare with 2 image(s).\n" },
        { { "--no-wait", "clipboard-watch", "--pause" }, 0, "Updated Lumvexa clipboard auto pin: pause.\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        auto const output = run(c.args, { "LUMVEXA_STAND_IN_MODE=silent" });
        EXPECT_EQ(output.status, c.status);
        EXPECT_EQ(output.out, c.out);
    }
    // Confirms that no answer existed which the tool could have printed instead.
    EXPECT_TRUE(files_in(requests(), ".ack.json").empty());
}

TEST_F(CliProgram, LaunchFailuresAreReported)
{
    auto const output = run({ "show", "--image", "a.png" }, { "LUMVEXA_APP_BIN=" });
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.out, "Lumvexa app_launch_failed failed: No such file or directory (os error 2)\n");
    // Asserted before indexing, because handoffs[0] on an empty list would be undefined behaviour.
    auto const handoffs = files_in(requests() / "handoffs", ".handoff");
    ASSERT_EQ(handoffs.size(), 1u) << "the handoff stays for the application";
    // A handoff holds exactly the path of its request file, with no line feed. No ACK exists here,
    // so the first ".json" file is the request.
    EXPECT_EQ(read_text(handoffs[0]), files_in(requests(), ".json").at(0).string());
}

TEST_F(CliProgram, StandardOutputCarriesOnlyTheResult)
{
    auto const output = run({ "snapshot", "--workspace", "browse" }, { "LUMVEXA_STAND_IN_MODE=noisy" });
    EXPECT_EQ(output.status, 0);
    EXPECT_TRUE(output.out.starts_with("stand-in handled ")) << output.out;
    // The single line feed is the one print_line adds; a second would mean that other output had
    // reached the tool's standard output.
    EXPECT_EQ(std::count(output.out.begin(), output.out.end(), '\n'), 1);
    EXPECT_EQ(output.err, "");
}

// Runs many tools at once with the same label and command, so their file names can differ only in
// the part before "-same".
TEST_F(CliProgram, ConcurrentToolsWithOneLabelGetTheirOwnRequestAndAck)
{
    constexpr int TOOLS = 50;
    std::vector<std::future<ProcessOutput>> runs;
    // std::launch::async starts each call on its own thread; a deferred call would wait for get()
    // and the runs would follow one another.
    for (int i = 0; i < TOOLS; ++i)
        runs.push_back(std::async(std::launch::async, [this] { return run({ "--label", "same", "pin", "--clipboard" }); }));
    // Equal answers collapse in a set, so 50 entries mean that no two tools printed the same ACK.
    std::set<std::string> answers;
    for (auto& r : runs) {
        auto const output = r.get();
        EXPECT_EQ(output.status, 0) << output.out;
        answers.insert(output.out);
    }
    EXPECT_EQ(answers.size(), size_t(TOOLS)) << "each tool read the ACK of its own request";
    EXPECT_EQ(files_in(requests(), ".ack.json").size(), size_t(TOOLS));
    EXPECT_EQ(files_in(requests(), "-same.json").size(), size_t(TOOLS));
    EXPECT_EQ(files_in(requests() / "handoffs", "-same.handoff").size(), size_t(TOOLS));
}

// Takes at least the whole ACK timeout to run, since nothing answers the request.
TEST_F(CliProgram, AnApplicationThatNeverAnswersTimesOut)
{
    auto const start = std::chrono::steady_clock::now();
    auto const output = run({ "--json", "dir-compare", "--a-dir", "photos", "--b-dir", "photos" }, { "LUMVEXA_STAND_IN_MODE=silent" });
    auto const elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(output.status, 1);
    auto const request = files_in(requests(), "-dir-compare.json").at(0).string();
    // Cutting the last 4 characters removes "json" but keeps the dot: "x-dir-compare.json" becomes
    // "x-dir-compare.ack.json".
    std::string const ack = request.substr(0, request.size() - 4) + "ack.json";
    EXPECT_EQ(output.out,
        error_json("dir-compare", "ack_timeout", "Timed out waiting for Lumvexa to complete the request. Request: " + request, ack));
    // Only a lower bound is checked, as a busy machine may take longer. The steady clock keeps a
    // change of the system time out of the measure.
    EXPECT_GE(elapsed, std::chrono::seconds(15));
}

} // namespace
} // namespace lumvexa::cli
