/*
 * Covers start-up from the stored settings to the intake of launch arguments, for the first launch
 * and for later ones handed over to the running process. Tests that touch files first point the
 * cache or data folder at a temporary directory through environment variables, which must be set
 * before any path is asked for. A hidden "main" in FakeWindows then shows whether an intake ended
 * by showing the window.
 */
#include "shell/startup.h"

#include "command_interface/app.h"
#include "commands/automation/automation_intake.h"
#include "core/files.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

// The rows fit a text comparison made after trimming: a later date or an added suffix passes,
// while a cut-off date such as "2026-07-0" sorts before the full one and fails.
TEST(Startup, LegalRevisionGate)
{
    for (auto [accepted, meets] : std::initializer_list<std::pair<char const*, bool>> {
             { "2026-07-01", true }, { "  2026-07-01\n", true }, { "2027-01-01", true }, { "2026-07-01b", true },
             { "2026-06-30", false }, { "", false }, { "   ", false }, { "2026", false }, { "2026-07-0", false } }) {
        SCOPED_TRACE(accepted);
        EXPECT_EQ(meets_required_legal_revision(accepted), meets);
    }
}

// Both auto-pin flags are true in the file. With the older revision the returned settings have
// both off, yet the file must keep its exact text, so the user's choice is there again once a
// sufficient revision is accepted.
TEST(Startup, GatedSettingsLeaveTheFileAlone)
{
    testing::TempDir data;
    testing::ScopedEnv const xdg("XDG_DATA_HOME", data.path().string());
    for (auto [revision, kept] : std::initializer_list<std::pair<char const*, bool>> { { "2026-06-30", false }, { " 2026-07-01 ", true } }) {
        std::string const text = std::string(R"({"clipboard_auto_pin_enabled":true,"clipboard_auto_pin_paused":true,"accepted_legal_revision":")") + revision + "\"}";
        testing::write_text(*app_data_path("state.json"), text);
        AppState const settings = read_settings_for_start();
        EXPECT_EQ(settings.clipboard_auto_pin_enabled, kept);
        EXPECT_EQ(settings.clipboard_auto_pin_paused, kept);
        EXPECT_EQ(testing::read_text(*app_data_path("state.json")), text);
    }
}

// The argument right after the first flag is the path, whatever it looks like, even a second flag.
// A flag in last place has no value, and "=x" joined to the flag makes it a different argument.
TEST(Startup, AutomationRequestFlag)
{
    using Arguments = std::vector<std::string>;
    struct Case {
        Arguments arguments;
        std::optional<std::string> path;
    };
    std::string const flag(AUTOMATION_REQUEST_FLAG);
    for (auto const& [arguments, path] : std::initializer_list<Case> {
             { { "lumvexa" }, std::nullopt },
             { { "lumvexa", flag, "/r.json" }, "/r.json" },
             { { "lumvexa", flag }, std::nullopt },
             { { "lumvexa", "a.png", flag, "/r.json", flag, "/s.json" }, "/r.json" },
             { { "lumvexa", flag, flag, "/s.json" }, flag },
             { { "lumvexa", flag + "=x", "/r.json" }, std::nullopt } }) {
        EXPECT_EQ(find_automation_request_path(arguments), path);
    }
}

TEST(Startup, LaunchPathsAreResolvedInTheirOwnFolder)
{
    using Arguments = std::vector<std::string>;
    std::string const flag(AUTOMATION_REQUEST_FLAG);
    // The value after the request flag is resolved like any other relative path, so a request
    // named by a later launch is looked up in that launch's folder. Only the program path and the
    // options stay as given.
    EXPECT_EQ(resolve_launch_arguments({ "./lumvexa", "a.png", "/abs/b.png", "sub/c.png", flag, "r.json", "--lumvexa-no-focus" }, "/home/u"),
        (Arguments { "./lumvexa", "/home/u/a.png", "/abs/b.png", "/home/u/sub/c.png", flag, "/home/u/r.json", "--lumvexa-no-focus" }));
    // Absolute and lexically normal; links are not followed, so ".." steps back in the name given.
    struct Case {
        char const* argument;
        char const* working_folder;
        char const* resolved;
    };
    // "photos/" joins to "/home/u/photos/", whose file name is empty, so the parent step removes
    // the trailing separator. "../../.." ends at "/", which has no relative part and is therefore
    // not shortened. With an empty or relative working folder a relative argument is returned
    // untouched, "./" included, while "/abs/photos//" is still normalised because it is absolute
    // itself.
    for (auto const& [argument, working_folder, resolved] : std::initializer_list<Case> {
             { "./a.png", "/home/u", "/home/u/a.png" },
             { "../x.png", "/home/u", "/home/x.png" },
             { "sub/../a.png", "/home/u", "/home/u/a.png" },
             { "a//b.png", "/home/u", "/home/u/a/b.png" },
             { "photos/", "/home/u", "/home/u/photos" },
             { "photos/.", "/home/u", "/home/u/photos" },
             { ".", "/home/u/", "/home/u" },
             { "../../..", "/home/u", "/" },
             { "a.png", "/home/./u//", "/home/u/a.png" },
             { "/abs/./x/../b.png", "/home/u", "/abs/b.png" },
             { "/abs/photos//", "", "/abs/photos" },
             { "/", "/home/u", "/" },
             { "./a.png", "", "./a.png" },
             { "a.png", "home/u", "a.png" },
             { "", "/home/u", "" } }) {
        SCOPED_TRACE(std::string(argument) + " in " + working_folder);
        EXPECT_EQ(resolve_launch_arguments({ "lumvexa", argument }, working_folder), (Arguments { "lumvexa", resolved }));
    }
}

// The App has no automation queue, so the intake returns early: a later launch changes nothing and
// the first one shows the window. The later launch is tried first, while the window is still
// hidden, so that its lack of effect can be seen.
TEST(Startup, WithoutAutomationQueueOnlyTheFirstLaunchShowsTheMainWindow)
{
    testing::FakeWindows windows;
    windows.visible["main"] = false;
    App app;
    app.windows = &windows;
    handle_second_instance(app, { "lumvexa" }, "/");
    EXPECT_FALSE(windows.visible["main"]);
    take_launch_arguments(app, { "lumvexa" }, Launch::First);
    EXPECT_TRUE(windows.visible["main"]);
}

TEST(Startup, SetupRemovesAbandonedTemporaryFilesOfTheDataFolder)
{
    testing::TempDir dir;
    // Setup also does cache housekeeping, so the cache needs a temporary folder as well as the
    // data.
    testing::ScopedEnv const cache_env("LUMVEXA_CACHE_DIR", (dir / "cache").string());
    testing::ScopedEnv const data_env("XDG_DATA_HOME", dir.path().string());
    auto const data = dir / "lumvexa";
    int64_t const now = ::time(nullptr);
    // All three files are equally old, so only the name decides: the first two have a leading dot
    // and an extra part before ".tmp" and are removed, while "state.json.tmp" lacks both and
    // stays.
    for (auto const* name : { ".state.json.a1b2c3d4.tmp", ".history.json.zz99zz99.tmp", "state.json.tmp" }) {
        testing::write_text(data / name, "{");
        // One second past the limit, so the files count as abandoned however long the test takes
        // to reach the setup call.
        testing::set_mtime(data / name, now - ABANDONED_TEMPORARY_FILE_AGE_SECONDS - 1);
    }
    // This name has the removable form but the file is new, so it stays: a temporary file that is
    // still being written must survive another start.
    testing::write_text(data / ".state.json.recent00.tmp", "{");

    testing::FakeWindows windows;
    App app;
    app.windows = &windows;
    app_setup(app, { "lumvexa" }, "/");
    EXPECT_FALSE(fs::exists(data / ".state.json.a1b2c3d4.tmp"));
    EXPECT_FALSE(fs::exists(data / ".history.json.zz99zz99.tmp"));
    EXPECT_TRUE(fs::exists(data / "state.json.tmp"));
    EXPECT_TRUE(fs::exists(data / ".state.json.recent00.tmp"));
}

TEST(Startup, AutomationLaunchIntake)
{
    testing::TempDir cache;
    testing::ScopedEnv env("LUMVEXA_CACHE_DIR", cache.path().string());
    testing::FakeWindows windows;
    windows.visible["main"] = false;
    App app;
    app.windows = &windows;
    app.pending_automation_requests = std::make_shared<PendingAutomationRequests>();
    std::string const flag(AUTOMATION_REQUEST_FLAG);
    auto const handoffs = automation_handoffs_dir();
    auto const request = (cache / "automation-requests/1-show.json").string();
    // A handoff file holds the path of a request file. This one names a request that does not
    // exist yet.
    testing::write_text(handoffs / "1-1-show.handoff", request);

    // First launch naming a missing file: nothing is shown, the handoff stays.
    take_launch_arguments(app, { "lumvexa", flag, request }, Launch::First);
    EXPECT_FALSE(windows.visible["main"]);
    EXPECT_EQ(list_handoff_files(handoffs).size(), 1u);

    // A later launch naming the request queues it once and discards its handoff.
    testing::write_text(request, R"({"command":"show","json":false,"wait":false,"focus":true,"view":"fit"})");
    handle_second_instance(app, { "lumvexa", flag, request }, "/");
    EXPECT_TRUE(list_handoff_files(handoffs).empty());
    // take_all also empties the queue, so the count of 1 at the end of the test belongs to the
    // second request alone.
    EXPECT_EQ(app.pending_automation_requests->take_all().size(), 1u);
    EXPECT_TRUE(windows.visible["main"]);

    // A later launch with an unreadable request goes on to the handoff files.
    auto const other = (cache / "automation-requests/2-show.json").string();
    testing::write_text(other, R"({"command":"show","json":false,"wait":false,"focus":true,"view":"fit"})");
    testing::write_text(handoffs / "2-1-show.handoff", other);
    // The named file is missing, but a later launch continues: there are no files to open, so the
    // waiting handoff is drained and its request queued.
    handle_second_instance(app, { "lumvexa", flag, "/missing.json" }, "/");
    EXPECT_EQ(app.pending_automation_requests->take_all().size(), 1u);
}

// A path that cannot be read stops a first launch without showing the window, while a later launch
// falls through to showing it. A flag with no value yields no path at all, so the last row behaves
// like a plain first launch.
TEST(Startup, AnUnreadableRequestEndsOnlyTheFirstLaunchsIntake)
{
    testing::TempDir cache;
    testing::ScopedEnv const cache_env("LUMVEXA_CACHE_DIR", cache.path().string());
    std::string const missing = (cache / "missing.json").string();
    struct Case {
        std::vector<std::string> arguments;
        Launch launch;
        bool shown;
    };
    for (auto const& [arguments, launch, shown] : std::initializer_list<Case> {
             { { "lumvexa" }, Launch::First, true },
             { { "lumvexa" }, Launch::Later, true },
             { { "lumvexa", std::string(AUTOMATION_REQUEST_FLAG), missing }, Launch::First, false },
             { { "lumvexa", std::string(AUTOMATION_REQUEST_FLAG), missing }, Launch::Later, true },
             { { "lumvexa", std::string(AUTOMATION_REQUEST_FLAG) }, Launch::First, true } }) {
        testing::FakeWindows windows;
        windows.visible["main"] = false;
        App app;
        app.windows = &windows;
        // With a queue present the intake runs in full; without one it would return before looking
        // for a request.
        app.pending_automation_requests = std::make_shared<PendingAutomationRequests>();
        ::testing::internal::CaptureStderr();
        take_launch_arguments(app, arguments, launch);
        auto const said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(windows.visible["main"], shown);
        // A request file that cannot be read is named, with the reason, on one line.
        bool const names_request = arguments.size() == 3;
        EXPECT_EQ(said.find(missing + ": No such file or directory") != std::string::npos, names_request) << said;
        // Counting line breaks proves that the message is a single line and that it is printed
        // once.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), names_request ? 1 : 0) << said;
    }
}

} // namespace
} // namespace lumvexa
