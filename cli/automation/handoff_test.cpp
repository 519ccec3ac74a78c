/*
 * Checks how the cache folder is chosen, how a label is reduced, and what writing a request leaves
 * on disk. The folder tests change environment variables and file modes. The request tests share a
 * fixture that points the cache at a temporary folder, write real requests there, then read back
 * the request file, the handoff naming it and their permissions. Later cases take names in
 * advance, exceed the size limit or block one step at a time, to show which error comes back and
 * which files remain.
 */
#include "automation/handoff.h"
#include "automation/held_status.h"
#include "automation/system.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvexa::cli {
namespace {

namespace fs = std::filesystem;
using lumvexa::testing::read_text;
using lumvexa::testing::ScopedEnv;
using lumvexa::testing::TempDir;
using lumvexa::testing::write_text;

// Sorted because directory_iterator gives no fixed order. A missing folder throws and so fails the
// calling test, which means a check for an empty result also proves that the folder exists.
std::vector<fs::path> entries(fs::path const& folder)
{
    std::vector<fs::path> out;
    for (auto const& entry : fs::directory_iterator(folder))
        out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The path is only text in the request, so these tests need no image at /w/a.png.
AutomationRequest show_request(bool wait)
{
    AutomationRequest request { {}, ShowRequest { "/w/a.png", {}, {}, AutomationView::Fit, {} } };
    request.options.wait = wait;
    return request;
}

// The cases go down the order of precedence. Each override lives in its own block, so the next
// case starts again from the outer settings: no XDG_CACHE_HOME and a HOME inside the temporary
// folder.
TEST(CacheFolder, FollowsTheApplicationsRule)
{
    TempDir home;
    ScopedEnv xdg("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv home_env("HOME", home.path().string());
    {
        ScopedEnv cache("LUMVEXA_CACHE_DIR", "/x/cache");
        EXPECT_EQ(automation_cache_dir(), "/x/cache");
    }
    {
        ScopedEnv cache("LUMVEXA_CACHE_DIR", "");
        EXPECT_EQ(automation_cache_dir(), home.path().string() + "/.cache/lumvexa");
    }
    ScopedEnv cache("LUMVEXA_CACHE_DIR", std::nullopt);
    {
        // The byte 0xFF can't occur in UTF-8, so this value counts as unset instead of giving a
        // damaged path.
        ScopedEnv not_utf8("LUMVEXA_CACHE_DIR", "/x/\xFF");
        EXPECT_EQ(automation_cache_dir(), home.path().string() + "/.cache/lumvexa");
    }
    {
        ScopedEnv xdg_set("XDG_CACHE_HOME", "/xdg");
        EXPECT_EQ(automation_cache_dir(), "/xdg/lumvexa");
    }
    {
        // A relative XDG_CACHE_HOME is passed over, not resolved against the current folder.
        ScopedEnv relative("XDG_CACHE_HOME", "xdg");
        EXPECT_EQ(automation_cache_dir(), home.path().string() + "/.cache/lumvexa");
    }
    // Two results are right here, depending on whether the password database of the test machine
    // has a home for this user.
    ScopedEnv no_home("HOME", "");
    EXPECT_TRUE(automation_cache_dir().ends_with("/.cache/lumvexa") || automation_cache_dir() == "/tmp/lumvexa-" + std::to_string(::getuid()))
        << "an empty HOME falls back to the password database";
}

// The fallback cache folder lies in the shared temporary folder: only a private one is used.
TEST(CacheFolder, OnlyAPrivateFolderOfThisUserPasses)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    // One table covers ordinary modes and special kinds of entry: a positive mode makes a folder,
    // the other values select a branch below.
    struct Case {
        char const* name;
        int mode; // 0: missing; -1: a link to a private folder; -2: a file
        bool accepted;
    };
    // A missing folder is accepted because the check creates it. 0755 and 0750 both fail, since
    // any access for the group or others makes a folder not private.
    Case const cases[] = { { "missing", 0, true }, { "private", 0700, true }, { "open", 0755, false }, { "group", 0750, false },
        { "link", -1, false }, { "file", -2, false } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const path = dir / c.name;
        if (c.mode > 0) {
            // The mode given at creation is cut by the umask, so chmod sets the exact one
            // afterwards.
            fs::create_directory(path);
            ::chmod(path.c_str(), static_cast<mode_t>(c.mode));
        } else if (c.mode == -1) {
            ::chmod((dir / "real").c_str(), 0700);
            // The target is itself private with mode 0700, so a refusal can only come from the
            // link.
            fs::create_directory_symlink(dir / "real", path);
        } else if (c.mode == -2) {
            write_text(path, "x");
        }
        auto const checked = ensure_private_folder(path.string());
        EXPECT_EQ(checked.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_NE(checked.error().find("not a private folder of this user"), std::string::npos) << checked.error();
        }
    }
    // The accepted missing folder must now exist. The mask 07777 also covers the setuid, setgid
    // and sticky bits, so the mode has to be exactly 0700.
    struct stat facts;
    ASSERT_EQ(::stat((dir / "missing").c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
}

// Characters outside the set are dropped, not replaced, and the text after them is kept:
// "a-b_c.d/e" loses the dot and the slash and becomes "a-b_cde". Both bytes of a two-byte letter
// go, and a label with nothing usable becomes empty.
TEST(RequestLabel, KeepsFileNameCharactersOnly)
{
    EXPECT_EQ(sanitize_request_label("nightly run #3"), "nightlyrun3");
    EXPECT_EQ(sanitize_request_label(" !? caf\xC3\xA9 "), "caf");
    EXPECT_EQ(sanitize_request_label("\xE6\x97\xA5\xE6\x9C\xAC"), "");
    EXPECT_EQ(sanitize_request_label(std::string(50, 'a')), std::string(40, 'a'));
    EXPECT_EQ(sanitize_request_label("a-b_c.d/e"), "a-b_cde");
}

class RequestWriter : public ::testing::Test {
protected:
    RequestWriter()
        : m_cache_env("LUMVEXA_CACHE_DIR", (m_dir / "cache").string())
    {
    }
    fs::path requests() const { return m_dir / "cache" / "automation-requests"; }

    // Must stay declared before m_cache_env, whose initializer builds its value from this folder;
    // members are initialized in order of declaration.
    TempDir m_dir;
    ScopedEnv m_cache_env;
};

TEST_F(RequestWriter, WritesTheRequestAndPublishesItsHandoff)
{
    auto const files = write_automation_request(show_request(true));
    ASSERT_TRUE(files.has_value()) << files.error().message;
    std::string const request = files->request_path;
    EXPECT_EQ(fs::path(request).parent_path(), requests());
    EXPECT_TRUE(request.ends_with("-show.json"));
    // Cutting four characters removes "json" but keeps the dot: "5-show.json" becomes "5-show."
    // and then "5-show.ack.json".
    EXPECT_EQ(files->ack_path, request.substr(0, request.size() - 4) + "ack.json");
    // The match spans the line break, so it fixes the indentation and the place of ack_path
    // directly before image as well as its value.
    EXPECT_NE(read_text(request).find("\"ack_path\": \"" + *files->ack_path + "\",\n  \"image\""), std::string::npos);

    auto const handoffs = entries(requests() / "handoffs");
    ASSERT_EQ(handoffs.size(), 1u);
    EXPECT_TRUE(handoffs[0].filename().string().ends_with("-" + std::to_string(::getpid()) + "-show.handoff"));
    // The handoff holds the bare request path, with no line break or JSON around it.
    EXPECT_EQ(read_text(handoffs[0]), request);

    EXPECT_EQ(fs::status(request).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(handoffs[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(requests() / "handoffs").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(RequestWriter, WithoutWaitingThereIsNoAckPath)
{
    auto const files = write_automation_request(show_request(false));
    ASSERT_TRUE(files.has_value());
    EXPECT_FALSE(files->ack_path);
    // Without waiting the key is left out altogether, not written as null.
    EXPECT_EQ(read_text(files->request_path).find("ack_path"), std::string::npos);
}

TEST_F(RequestWriter, OutputFolderHoldsTheRequestWhileTheHandoffStaysInTheCache)
{
    auto request = show_request(true);
    // Neither "out" nor "deeper" exists yet, so the writer has to create both levels.
    request.options.output_dir = (m_dir / "out" / "deeper").string();
    request.options.label = "   ";
    auto const files = write_automation_request(request);
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(fs::path(files->request_path).parent_path(), m_dir / "out" / "deeper");
    EXPECT_TRUE(files->request_path.ends_with("-show.json")) << "an empty reduced label falls back to the command";
    EXPECT_EQ(read_text(entries(requests() / "handoffs").at(0)), files->request_path);
}

TEST_F(RequestWriter, RelativeCacheFolderIsMadeAbsolute)
{
    ScopedEnv relative("LUMVEXA_CACHE_DIR", "rel-cache");
    auto const cwd = fs::current_path();
    // The current folder belongs to the whole process. It is restored before the first ASSERT,
    // which would leave the test early and let later tests run in the wrong folder.
    fs::current_path(m_dir.path());
    auto const files = write_automation_request(show_request(false));
    fs::current_path(cwd);
    ASSERT_TRUE(files.has_value());
    // A find limited to position 0 is a prefix test: the path must begin with the absolute folder.
    EXPECT_EQ(files->request_path.rfind((m_dir / "rel-cache" / "automation-requests").string() + "/", 0), 0u) << files->request_path;
}

// Twenty writes in a tight loop can fall into the same millisecond. An insert that reports false
// would mean a path was handed out twice.
TEST_F(RequestWriter, SameMillisecondAndLabelMoveToTheNextName)
{
    std::set<std::string> requests_seen, handoffs_seen;
    for (int i = 0; i < 20; ++i) {
        auto const files = write_automation_request(show_request(true));
        ASSERT_TRUE(files.has_value());
        EXPECT_TRUE(requests_seen.insert(files->request_path).second);
    }
    EXPECT_EQ(entries(requests() / "handoffs").size(), 20u);
    for (auto const& handoff : entries(requests() / "handoffs"))
        EXPECT_TRUE(handoffs_seen.insert(read_text(handoff)).second) << "each handoff names its own request";
}

TEST_F(RequestWriter, NeverWritesThroughLinksAndClearsAStaleAck)
{
    // Every request file name of the next seconds is taken by a link to a victim: the writer must
    // neither write through them nor give up on the first.
    write_text(m_dir / "victim", "keep");
    fs::create_directories(requests());
    // File names begin with the time in milliseconds, so the names the writer will try can be
    // taken in advance: 200 links cover now to now + 199.
    auto const now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (int i = 0; i < 200; ++i)
        fs::create_symlink(m_dir / "victim", requests() / (std::to_string(now + i) + "-show.json"));
    auto const files = write_automation_request(show_request(true));
    ASSERT_TRUE(files.has_value()) << files.error().message;
    EXPECT_EQ(read_text(m_dir / "victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(files->request_path));

    // A leftover answer at the new request's ACK path is cleared before the request is written.
    for (int i = 0; i < 2000; ++i) {
        // The range runs from the same starting time up to now + 1999, to include the moment of
        // the second write below.
        write_text(requests() / (std::to_string(now + i) + "-stale.ack.json"), "old");
        write_text(requests() / (std::to_string(now + i) + "-stale.held"), R"({"held":"running"})");
    }
    auto request = show_request(true);
    request.options.label = "stale";
    auto const fresh = write_automation_request(request);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(fs::exists(*fresh->ack_path));
    // An old status left beside the new ACK path would be read by held_answer as the state of the
    // new request.
    EXPECT_FALSE(fs::exists(automation_held_path(*fresh->ack_path)));
}

TEST_F(RequestWriter, ARequestLargerThanTheApplicationReadsIsRefusedBeforeAnythingIsWritten)
{
    auto request = show_request(true);
    // The label in a file name is cut to 40 characters, so this one exceeds the limit through the
    // request text, where it stands in full.
    request.options.label = std::string(MAX_REQUEST_FILE_BYTES, 'x');
    auto const refused = write_automation_request(request);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().error_code, "invalid_request");
    EXPECT_EQ(refused.error().command, "show");
    EXPECT_TRUE(refused.error().message.ends_with(" bytes, more than the 1048576 bytes Lumvexa reads; shorten the label or the paths."))
        << refused.error().message;
    EXPECT_TRUE(entries(requests()).empty());
}

// Each part blocks a later step than the one before: creating the output folder, writing the
// request file, creating the handoff folder. The error code shows which step failed.
TEST_F(RequestWriter, Failures)
{
    write_text(m_dir / "plain", "x");
    auto request = show_request(true);
    request.options.output_dir = (m_dir / "plain").string();
    auto const not_a_folder = write_automation_request(request);
    ASSERT_FALSE(not_a_folder.has_value());
    EXPECT_EQ(not_a_folder.error().error_code, "output_dir_unavailable");
    EXPECT_EQ(not_a_folder.error().command, "show");
    EXPECT_TRUE(not_a_folder.error().message.starts_with("Unable to create automation request directory: ")) << not_a_folder.error().message;

    if (::geteuid() != 0) { // root writes anywhere
        fs::create_directories(m_dir / "locked");
        // Read and execute without write lets the folder be found and entered, so the failure
        // comes from creating the file in it and not from the folder step.
        fs::permissions(m_dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        request.options.output_dir = (m_dir / "locked").string();
        auto const locked = write_automation_request(request);
        ASSERT_FALSE(locked.has_value());
        EXPECT_EQ(locked.error().error_code, "request_write_failed");
        EXPECT_TRUE(locked.error().path && locked.error().path->starts_with((m_dir / "locked").string()));
    }

    // A plain file stands where the cache folder should be. The request itself goes to "out", so
    // only the handoff can fail.
    write_text(m_dir / "cache-file", "x");
    ScopedEnv cache("LUMVEXA_CACHE_DIR", (m_dir / "cache-file").string());
    request.options.output_dir = (m_dir / "out").string();
    auto const no_handoffs = write_automation_request(request);
    ASSERT_FALSE(no_handoffs.has_value());
    EXPECT_EQ(no_handoffs.error().error_code, "handoff_dir_unavailable");
    EXPECT_EQ(entries(m_dir / "out").size(), 1u) << "the complete request file stays";
}

} // namespace
} // namespace lumvexa::cli
