/*
 * Exercises request intake and the two interface commands against real files in a temporary cache
 * folder, with fake windows, events and main thread in place of a desktop. Tests write request and
 * handoff files, send them through dispatch or drain, and then look at the ACK files, the status
 * files and the calls the fakes recorded. Taking the queue is itself a step in many tests, because
 * it marks the requests as running. The command tests build on the same fixture and reach the
 * queue by command name.
 */
#include "commands/automation/automation_intake.h"

#include "command_interface/app.h"
#include "core/process.h"
#include "test_support/call_command.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace lumvexa {
namespace {

namespace fs = std::filesystem;
using testing::FakeEvents;
using testing::FakeWindows;
using testing::InlineMainThread;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// A cache folder of its own, an application with a queue and a fake desktop.
class AutomationIntake : public ::testing::Test {
protected:
    AutomationIntake()
        : m_cache_env("LUMVEXA_CACHE_DIR", m_cache.path().string())
        , m_data_env("XDG_DATA_HOME", m_data.path().string())
    {
        // With a window "main" present, a queued request sends its event; one test clears this map
        // to see the other case.
        windows.visible["main"] = true;
        app.main_thread = &main_thread;
        app.events = &events;
        app.windows = &windows;
        app.pending_automation_requests = std::make_shared<PendingAutomationRequests>();
    }

    fs::path requests_dir() const { return m_cache / "automation-requests"; }
    fs::path handoffs_dir() const { return requests_dir() / "handoffs"; }

    // Writes <name>.json in the request folder; with `wait`, it names its own ACK path.
    fs::path write_request(std::string const& name, std::string const& command_members, bool wait = true)
    {
        auto const path = requests_dir() / (name + ".json");
        // The text must be a JSON object. The members set below overwrite any of the same name,
        // and focus is always true here, so a test that needs it false changes the parsed request.
        Json request = Json::parse(command_members);
        request["json"] = false;
        request["wait"] = wait;
        request["focus"] = true;
        if (wait)
            request["ack_path"] = (requests_dir() / (name + ".ack.json")).string();
        write_text(path, request.dump());
        return path;
    }

    fs::path write_show(std::string const& name) { return write_request(name, R"({"command":"show","view":"fit"})"); }
    fs::path write_clipboard_pin(std::string const& name) { return write_request(name, R"({"command":"pin","clipboard":true,"current":false,"position":"center","opacity":1,"always_on_top":true})"); }

    // The parse result is used unchecked, so this helper is for well-formed request files only.
    void dispatch(fs::path const& path) { EXPECT_TRUE(dispatch_automation_request(app, *parse_automation_request(path), path)); }

    // "taken": taken by the page; "queued": held for the terms; "pin": a direct pin whose window is
    // still being opened.
    void open_a_request_in_each_state()
    {
        // The order matters: taking empties the whole queue, so "taken" has to be taken before
        // "queued" is added, or both would be running.
        dispatch(write_show("taken"));
        ASSERT_EQ(taken_labels().size(), 1u);
        dispatch(write_show("queued"));
        // start_running is called directly because dispatching would go on to open the pin and
        // answer it, leaving nothing open to test.
        ASSERT_TRUE(app.pending_automation_requests->start_running(*parse_automation_request(write_clipboard_pin("pin"))));
        ASSERT_EQ(held("pin"), "running");
    }

    void write_handoff(std::string const& name, std::string const& content) { write_text(handoffs_dir() / name, content); }

    std::vector<std::string> taken_labels()
    {
        std::vector<std::string> paths;
        // Reading the labels changes state: the queue is emptied and each request with an ACK path
        // is now carried out by the interface. A request without one shows as "-".
        for (auto const& request : app.pending_automation_requests->take_all())
            paths.push_back(request.options.ack_path.value_or("-"));
        return paths;
    }

    std::vector<std::string> handoff_names() const
    {
        std::vector<std::string> names;
        // Throws when the handoff folder does not exist, so a test must have created it first. The
        // names are sorted below because a folder listing has no fixed order.
        for (auto const& entry : fs::directory_iterator(handoffs_dir()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string ack_file(std::string const& name) const { return (requests_dir() / (name + ".ack.json")).string(); }
    Json ack(std::string const& name) const { return Json::parse(read_text(ack_file(name))); }

    // Where the status file of a request says it stands, when there is one.
    std::optional<std::string> held(std::string const& name) const
    {
        auto const path = requests_dir() / (name + ".held");
        return fs::exists(path) ? std::optional(Json::parse(read_text(path))["held"].get<std::string>()) : std::nullopt;
    }

    // The order of these members matters. Each folder is built before the variable that names it
    // and destroyed after it, and the application comes last so that it goes before the fakes it
    // points to.
    TempDir m_cache;
    ScopedEnv m_cache_env;
    TempDir m_data;
    ScopedEnv m_data_env;
    InlineMainThread main_thread;
    FakeEvents events;
    FakeWindows windows;
    App app;
};

TEST_F(AutomationIntake, DrainTakesHandoffFilesInNameOrderAndLeavesOtherEntries)
{
    auto const a = write_show("100-a");
    auto const b = write_show("200-b");
    // Written in reverse order, so only the sorting in the drain can put "100-a" first. The line
    // feed in the next handoff shows that the content is trimmed.
    write_handoff("200-1-b.handoff", b.string());
    write_handoff("100-1-a.handoff", a.string() + "\n");
    write_handoff("100-1-a.handoff.tmp", a.string());
    write_handoff(".handoff", a.string());
    write_handoff("x.HANDOFF", a.string());

    EXPECT_TRUE(drain_automation_handoffs(app));
    // Entries that do not count as handoffs stay: a bare ".handoff", a further extension and one
    // in capitals.
    EXPECT_EQ(handoff_names(), (std::vector<std::string> { ".handoff", "100-1-a.handoff.tmp", "x.HANDOFF" }));
    EXPECT_EQ(taken_labels(), (std::vector<std::string> { (requests_dir() / "100-a.ack.json").string(), (requests_dir() / "200-b.ack.json").string() }));
    // One event for each queued request, not one for the whole drain.
    ASSERT_EQ(events.sent.size(), 2u);
    EXPECT_EQ(events.sent[0].target, "*");
    EXPECT_EQ(events.sent[0].name, "automation:request-available");
    EXPECT_TRUE(events.sent[0].payload.is_null());
    EXPECT_EQ(std::count(windows.operations.begin(), windows.operations.end(), "show main"), 2);
    EXPECT_TRUE(fs::exists(a) && fs::exists(b)); // request files stay
}

TEST_F(AutomationIntake, DrainRemovesHandoffsThatYieldNothing)
{
    // Each handoff fails at a different step: the request file is missing, the text is not UTF-8,
    // the handoff is too large, and the request is not valid JSON.
    write_handoff("1.handoff", (requests_dir() / "missing.json").string());
    write_handoff("2.handoff", "\xff\xfe");
    // Trimmed, this would be a valid path, but its 65537 leading blanks put it over the limit of
    // 65536 bytes, so it is refused for its size.
    write_handoff("3.handoff", std::string(MAX_HANDOFF_BYTES + 1, ' ') + write_show("3").string());
    write_text(requests_dir() / "broken.json", "{");
    write_handoff("4.handoff", (requests_dir() / "broken.json").string());
    // A folder cannot be unlinked. It is therefore never claimed and is the one entry left
    // afterwards.
    fs::create_directories(handoffs_dir() / "5.handoff");
    EXPECT_FALSE(drain_automation_handoffs(app));
    EXPECT_EQ(handoff_names(), std::vector<std::string> { "5.handoff" });
    EXPECT_TRUE(taken_labels().empty());
    EXPECT_TRUE(events.sent.empty());
}

TEST_F(AutomationIntake, DrainWithoutHandoffFolderAnswersFalse)
{
    EXPECT_FALSE(drain_automation_handoffs(app));
    // An application without a queue dispatches nothing, so the drain answers false although the
    // handoff names a good request.
    App without_queue;
    write_handoff("1.handoff", write_show("1").string());
    EXPECT_FALSE(drain_automation_handoffs(without_queue));
}

TEST_F(AutomationIntake, HandoffLinksAreNotFollowed)
{
    auto const target = requests_dir() / "target.txt";
    write_text(target, write_show("1").string());
    fs::create_directories(handoffs_dir());
    // The link is not read through, and removing the handoff removes the link itself, not its
    // target. The target holds a usable path, so following it would have made the drain answer
    // true.
    fs::create_symlink(target, handoffs_dir() / "1.handoff");
    EXPECT_FALSE(drain_automation_handoffs(app));
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(AutomationIntake, ARequestFileIsDispatchedOncePerRun)
{
    auto const path = write_show("1");
    auto request = parse_automation_request(path);
    ASSERT_TRUE(request);
    EXPECT_TRUE(dispatch_automation_request(app, *request, path));
    write_handoff("1.handoff", path.string());
    // The handoff is still removed, as the last check shows, but its request file was claimed by
    // the dispatch above.
    EXPECT_FALSE(drain_automation_handoffs(app)); // a forwarded launch raced the drain
    // The extra "." disappears when the path is made canonical, so this is the same file again.
    EXPECT_FALSE(dispatch_automation_request(app, *request, requests_dir() / "." / "1.json"));
    EXPECT_EQ(taken_labels().size(), 1u);
    EXPECT_TRUE(handoff_names().empty());
}

TEST_F(AutomationIntake, DiscardRemovesEveryMatchingHandoff)
{
    // The first two match once line feed and blank are trimmed. The third names the same file to a
    // human eye but differs as text, and the comparison is one of text.
    write_handoff("a.handoff", "/x/r.json\n");
    write_handoff("b.handoff", " /x/r.json");
    write_handoff("c.handoff", "/x/r.json/");
    write_handoff("d.handoff.tmp", "/x/r.json");
    write_handoff("e.handoff", "/x/\xEF\xBF\xBD.json");
    discard_matching_handoff("/x/r.json");
    EXPECT_EQ(handoff_names(), (std::vector<std::string> { "c.handoff", "d.handoff.tmp", "e.handoff" }));
    // The byte FF is not valid UTF-8 and becomes U+FFFD, whose three bytes are what "e.handoff"
    // holds, so now that one matches.
    discard_matching_handoff("/x/\xff.json");
    EXPECT_EQ(handoff_names(), (std::vector<std::string> { "c.handoff", "d.handoff.tmp" }));
}

TEST_F(AutomationIntake, RoutesEachKind)
{
    // A pin of the current view is queued with its event, without showing the main window.
    auto const current = write_request("pin-current",
        R"({"command":"pin","clipboard":false,"current":true,"position":"center","opacity":1,"always_on_top":true})");
    EXPECT_TRUE(dispatch_automation_request(app, *parse_automation_request(current), current));
    EXPECT_EQ(events.sent.size(), 1u);
    // A pin returns before the main window is shown, even though its request asks for focus.
    EXPECT_TRUE(windows.operations.empty());
    // There is no ACK yet because the request only waits in the queue; the page has to complete
    // it.
    EXPECT_FALSE(fs::exists(requests_dir() / "pin-current.ack.json"));

    // A pin of a file is checked, then opened on the main thread; a file that is gone fails it.
    auto const file = write_request("pin-file",
        R"({"command":"pin","image":"/i.png","clipboard":false,"current":false,"position":"center","opacity":1,"always_on_top":true})");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(dispatch_automation_request(app, *parse_automation_request(file), file));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to open direct pin window: Image not found: /i.png\n");
    // The ACK can be read straight after the dispatch because the fake main thread does not put
    // the work off.
    EXPECT_EQ(ack("pin-file")["error_code"], "pin_failed");
    EXPECT_EQ(ack("pin-file")["workspace"], "pin");
    // The pin was marked as running before it was tried, so its status file had to be removed with
    // the answer.
    EXPECT_EQ(held("pin-file"), std::nullopt);

    // Clipboard-watch goes to the auto-pin controller, which is not registered.
    auto const watch = write_request("watch", R"({"command":"clipboard-watch","action":"on"})");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(dispatch_automation_request(app, *parse_automation_request(watch), watch));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to apply clipboard-watch request: Clipboard auto pin controller is not available.\n");
    EXPECT_EQ(ack("watch")["message"], "Clipboard auto pin controller is not available.");
    EXPECT_EQ(ack("watch")["error_code"], "clipboard_watch_failed");
    EXPECT_TRUE(ack("watch")["workspace"].is_null());

    // Still the one event of the first pin: the file pin and clipboard-watch never enter the
    // queue, which therefore holds a single request.
    EXPECT_EQ(events.sent.size(), 1u);
    EXPECT_EQ(taken_labels().size(), 1u);
}

TEST_F(AutomationIntake, AQueuedRequestShowsTheMainWindowAsItsFocusAsks)
{
    for (bool const focus : { true, false }) {
        windows.operations.clear();
        auto const path = write_show(focus ? "focused" : "unfocused");
        auto request = parse_automation_request(path);
        ASSERT_TRUE(request);
        request->options.focus = focus;
        EXPECT_TRUE(dispatch_automation_request(app, request.release_value(), path));
        // With focus the window is shown, focused and made to draw attention, in that order;
        // without it there is a single call that leaves the focus where it was.
        EXPECT_EQ(windows.operations, focus ? (std::vector<std::string> { "show main", "focus main", "attention main" }) : std::vector<std::string> { "show-unfocused main" });
    }
}

TEST_F(AutomationIntake, WithoutAMainWindowTheRequestWaitsWithoutAnEvent)
{
    windows.visible.clear();
    auto const path = write_show("1");
    // The dispatch counts as done although nobody is told: the request stays in the queue until a
    // page takes it.
    EXPECT_TRUE(dispatch_automation_request(app, *parse_automation_request(path), path));
    EXPECT_TRUE(events.sent.empty());
    EXPECT_EQ(taken_labels().size(), 1u);
}

TEST_F(AutomationIntake, ADirectPinWithoutAMainLoopIsAcknowledgedAsNotDispatched)
{
    // Without a main thread the pin is answered before start_running is reached, so it never
    // counts as being carried out.
    app.main_thread = nullptr;
    auto const file = write_request("pin",
        R"({"command":"pin","clipboard":true,"current":false,"position":"center","opacity":1,"always_on_top":true})");
    EXPECT_TRUE(dispatch_automation_request(app, *parse_automation_request(file), file));
    EXPECT_EQ(ack("pin")["error_code"], "pin_dispatch_failed");
    EXPECT_EQ(ack("pin")["message"], "Failed to dispatch direct pin window creation: runtime error: failed to send message to the webview");
}

TEST_F(AutomationIntake, ARequestThatCannotBeTakenIsAnsweredAtItsOwnAckPath)
{
    struct Case {
        char const* name;
        std::string text;                                          // {ACK} stands for the file's own ACK path
        std::optional<std::pair<std::string, std::string>> answer; // message start, error code
    };
    auto const own_ack = [&](std::string const& name) { return (requests_dir() / (name + ".ack.json")).string(); };
    // 200 nested arrays, each one closed, so the text is well-formed and the depth limit of 127 is
    // what refuses it.
    std::string const deep = std::string(200, '[') + std::string(200, ']');
    // As long as a whole request file may be, so any text around it takes the file past the limit.
    std::string const huge(MAX_AUTOMATION_REQUEST_BYTES, 'x');
    // An answer is expected only where the file names its own ACK path exactly once and can be
    // read as an object far enough to find it. A repeated path, a path elsewhere, broken JSON, an
    // array or no path at all leaves the request unanswered.
    std::vector<Case> const cases {
        { "newer", R"({"command":"frobnicate","json":false,"wait":true,"focus":true,"ack_path":"{ACK}"})",
            std::pair { "Unsupported automation command: frobnicate", "unsupported_command" } },
        { "no-view", R"({"command":"show","json":false,"wait":true,"focus":true,"ack_path":"{ACK}"})",
            std::pair { "Invalid automation request: missing field `view`", "invalid_request" } },
        { "no-command", R"({"json":false,"ack_path":"{ACK}"})", std::pair { "Invalid automation request: missing field `command`", "invalid_request" } },
        { "ack-twice", R"({"command":"frobnicate","ack_path":"{ACK}","ack_path":"{ACK}"})", std::nullopt },
        { "ack-elsewhere", R"({"command":"frobnicate","ack_path":")" + (m_cache / "other.ack.json").string() + R"("})", std::nullopt },
        { "not-json", R"({"command":"frobnicate","ack_path":"{ACK}",)", std::nullopt },
        // Deeper than a request may be, before or after the ACK path.
        { "deep", R"({"command":"show","ack_path":"{ACK}","x":)" + deep + "}",
            std::pair { "Invalid automation request: nesting deeper than 127 levels", "invalid_request" } },
        { "deep-first", R"({"command":"show","x":)" + deep + R"(,"ack_path":"{ACK}"})",
            std::pair { "Invalid automation request: nesting deeper than 127 levels", "invalid_request" } },
        // Larger than a request may be: the ACK path after the limit is the file's own.
        { "large", R"({"command":"show","wait":true,"label":")" + huge + R"(","ack_path":"{ACK}"})",
            std::pair { "Invalid automation request: File is larger than 1048576 bytes.", "invalid_request" } },
        { "large-first", R"({"command":"show","ack_path":"{ACK}","label":")" + huge + R"("})",
            std::pair { "Invalid automation request: File is larger than 1048576 bytes.", "invalid_request" } },
        { "large-unwaited", R"({"command":"show","wait":false,"label":")" + huge + R"("})", std::nullopt },
        { "large-elsewhere", R"({"command":"show","ack_path":")" + (m_cache / "other.ack.json").string() + R"(","label":")" + huge + R"("})", std::nullopt },
        { "large-array", "[" + huge + "]", std::nullopt },
    };
    for (auto const& c : cases) {
        auto text = c.text;
        // Replaces each occurrence, as "ack-twice" has two. The loop ends because the inserted
        // path does not contain the marker itself.
        for (size_t at; (at = text.find("{ACK}")) != std::string::npos;)
            text.replace(at, 5, own_ack(c.name));
        auto const path = requests_dir() / (std::string(c.name) + ".json");
        write_text(path, text);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(take_automation_request(path)) << c.name;
        (void)::testing::internal::GetCapturedStderr();
        if (!c.answer) {
            EXPECT_FALSE(fs::exists(own_ack(c.name))) << c.name;
            continue;
        }
        auto const answer = ack(c.name);
        EXPECT_EQ(answer["ok"], false) << c.name;
        EXPECT_EQ(answer["message"].get<std::string>().substr(0, c.answer->first.size()), c.answer->first) << c.name;
        EXPECT_EQ(answer["error_code"], c.answer->second) << c.name;
        EXPECT_TRUE(answer["workspace"].is_null()) << c.name;
    }
    EXPECT_EQ(ack("newer")["command"], "frobnicate");
    // Two cases name this file as their ACK. It must not appear, or a request file could have
    // other files written.
    EXPECT_FALSE(fs::exists(m_cache / "other.ack.json"));

    // A handoff naming such a request is answered the same way when drained.
    auto const newer = write_request("drained", R"({"command":"frobnicate"})");
    write_handoff("1.handoff", newer.string());
    ::testing::internal::CaptureStderr();
    // False because no request came out of the handoff, though the refusal was written to the ACK
    // that write_request had put in the file.
    EXPECT_FALSE(drain_automation_handoffs(app));
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ack("drained")["message"], "Unsupported automation command: frobnicate");
}

TEST_F(AutomationIntake, AQueuedRequestTellsItsToolWhereItStands)
{
    auto const queue = [&](std::string const& name) { dispatch(write_show(name)); };

    // A fresh profile: the terms are not accepted.
    queue("1");
    EXPECT_EQ(held("1"), "terms");
    // Waiting for the reload message goes before unaccepted terms when both apply, so the state
    // changes from "terms" to "reload" and the next request starts with it.
    note_pages_wait_for_reload(app, true);
    EXPECT_EQ(held("1"), "reload");
    queue("2");
    EXPECT_EQ(held("2"), "reload");

    // Reloaded with the terms still pending, then taken by the interface.
    note_pages_wait_for_reload(app, false);
    EXPECT_EQ(held("1"), "terms");
    // Taken for its effect: it moves both requests out of the queue, which is what turns them to
    // "running" below.
    EXPECT_EQ(taken_labels().size(), 2u);
    EXPECT_EQ(held("1"), "running");
    EXPECT_EQ(held("2"), "running");

    // Terms accepted: a request waits only for its turn, and the one queued before learns so too.
    queue("3");
    // Writing this file tells nobody by itself. Request "3" was told "terms" and learns of the
    // change only when "4" is pushed with a different hold, which rewrites the status of the whole
    // queue.
    write_text(m_data / "lumvexa/state.json", R"({"accepted_legal_revision":"2026-07-01"})");
    queue("4");
    EXPECT_EQ(held("3"), "queued");
    EXPECT_EQ(held("4"), "queued");

    // A request nobody waits for has no status.
    dispatch(write_request("5", R"({"command":"show","view":"fit"})", false));
    EXPECT_EQ(held("5"), std::nullopt);
}

TEST_F(AutomationIntake, RequestsStillOpenWhenTheApplicationEndsAreAnsweredAsFailed)
{
    open_a_request_in_each_state();
    end_automation_requests(app);
    // The message depends on how far a request had come: "taken" and "pin" had begun, "queued" had
    // not. All three share the same error code.
    for (auto const& [name, message] : std::initializer_list<std::pair<std::string, std::string>> {
             { "taken", "Lumvexa ended before the request could finish." },
             { "queued", "Lumvexa ended before the request could run." },
             { "pin", "Lumvexa ended before the request could finish." },
         }) {
        auto const answer = ack(name);
        EXPECT_EQ(answer["ok"], false) << name;
        EXPECT_EQ(answer["error_code"], "app_exited") << name;
        EXPECT_EQ(answer["message"], message) << name;
        EXPECT_EQ(held(name), std::nullopt) << name;
    }
    EXPECT_EQ(ack("pin")["command"], "pin");
    EXPECT_EQ(ack("pin")["workspace"], "pin");

    // The interface and the pin that finish later write nothing more.
    auto& pending = *app.pending_automation_requests;
    // Ending took both entries out of the running map, so there is nothing left to claim and the
    // callback is not called. The ACKs already written stay as they are.
    EXPECT_FALSE(pending.answer_running(PendingAutomationRequests::Runner::Interface, ack_file("taken"), [](auto const&) {}));
    EXPECT_FALSE(pending.answer_running(PendingAutomationRequests::Runner::Application, ack_file("pin"), [](auto const&) {}));

    // A request that arrives after the end is answered at once, and not run.
    dispatch(write_show("late"));
    EXPECT_EQ(ack("late")["error_code"], "app_exited");
    EXPECT_EQ(held("late"), std::nullopt);
    // A direct pin does not pass through push, so this covers the other check of the end flag, the
    // one in start_running.
    dispatch(write_clipboard_pin("late-pin"));
    EXPECT_EQ(ack("late-pin")["error_code"], "app_exited");
    EXPECT_TRUE(taken_labels().empty());
}

TEST_F(AutomationIntake, ALostMainPageAnswersTheRequestsItWasCarryingOut)
{
    open_a_request_in_each_state();
    // Only the label "main" counts. Losing another window's page must leave the taken request
    // open.
    note_page_lost(app, "pin-1"); // a pin's page carries out no request
    EXPECT_FALSE(fs::exists(ack_file("taken")));
    note_page_lost(app, "main");
    EXPECT_EQ(ack("taken")["error_code"], "request_interrupted");
    EXPECT_EQ(ack("taken")["message"], "Lumvexa's window stopped before the request could finish.");
    EXPECT_EQ(held("taken"), std::nullopt);
    // The queued request waits for the page that replaces it; the pin is the application's own.
    EXPECT_EQ(held("queued"), "terms");
    EXPECT_EQ(held("pin"), "running");
    // Taking still yields the queued request, so the interruption touched the running ones only.
    EXPECT_EQ(taken_labels(), std::vector<std::string> { ack_file("queued") });
}

TEST_F(AutomationIntake, AtStartTheRequestsOfAKilledApplicationAreAnsweredAndTheirStatusFilesGo)
{
    auto const status = [&](std::string const& name, std::string const& text) { write_text(requests_dir() / (name + ".held"), text); };
    // The largest signed 32-bit number, above any process number Linux gives out, so the holder
    // counts as gone.
    std::string const ended = R"(,"pid":2147483647})";
    // Left without its closing brace, unlike the other two; the "live" case adds it.
    std::string const own = R"(,"pid":)" + std::to_string(::getpid()) + R"(,"start_time":)" + std::to_string(*own_start_time());
    // The process number is in use, by this test, but the start time is off by one. That stands
    // for a number given to a new process after the old one ended.
    std::string const reused = R"(,"pid":)" + std::to_string(::getpid()) + R"(,"start_time":)" + std::to_string(*own_start_time() + 1) + "}";
    struct Case {
        std::string name;
        std::string status;
        std::optional<std::string> answer; // nothing: no ACK is written
        bool status_stays;
    };
    // The first three have holders that no longer run and are answered, with the text chosen by
    // whether the hold was "running". The others stay untouched: one holder is alive, one hold
    // word is not known, and one status names no process.
    std::vector<Case> const cases {
        { "running", R"({"held":"running")" + ended, "Lumvexa ended before the request could finish.", false },
        { "terms", R"({"held":"terms")" + ended, "Lumvexa ended before the request could run.", false },
        { "queued", R"({"held":"queued")" + reused, "Lumvexa ended before the request could run.", false },
        { "live", R"({"held":"running")" + own + "}", std::nullopt, true },
        { "unknown", R"({"held":"later")" + ended, std::nullopt, true },
        { "no-process", R"({"held":"running"})", std::nullopt, true },
    };
    for (auto const& c : cases) {
        write_show(c.name);
        status(c.name, c.status);
    }
    // Answered before the process was killed; a status without its request; a status that is a link.
    write_show("answered");
    // An ACK with content that no real answer would have, so that overwriting it would show.
    write_text(ack_file("answered"), "{}");
    status("answered", R"({"held":"running")" + ended);
    status("no-request", R"({"held":"running")" + ended);
    write_show("linked");
    write_text(m_cache / "elsewhere.held", R"({"held":"running")" + ended);
    // The link's target would count as a dead holder's status if it were followed. Both the link
    // and the missing ACK are checked at the end.
    fs::create_symlink(m_cache / "elsewhere.held", requests_dir() / "linked.held");

    answer_abandoned_automation_requests();
    for (auto const& c : cases) {
        // held() reads the status file itself, so this checks the file's presence and not what the
        // queue remembers.
        EXPECT_EQ(held(c.name).has_value(), c.status_stays) << c.name;
        if (!c.answer) {
            EXPECT_FALSE(fs::exists(ack_file(c.name))) << c.name;
            continue;
        }
        auto const answer = ack(c.name);
        EXPECT_EQ(answer["ok"], false) << c.name;
        EXPECT_EQ(answer["command"], "show") << c.name;
        EXPECT_EQ(answer["error_code"], "app_exited") << c.name;
        EXPECT_EQ(answer["message"], *c.answer) << c.name;
    }
    EXPECT_EQ(read_text(ack_file("answered")), "{}");
    EXPECT_EQ(held("answered"), std::nullopt);
    EXPECT_EQ(held("no-request"), std::nullopt);
    // Without a request file there is no ACK path to answer at, so only the status file goes.
    EXPECT_FALSE(fs::exists(ack_file("no-request")));
    EXPECT_TRUE(fs::is_symlink(requests_dir() / "linked.held"));
    EXPECT_FALSE(fs::exists(ack_file("linked")));
}

// The two commands, called by name as the interface calls them.
class AutomationCommands : public AutomationIntake {
protected:
    Result<Json> call(std::string_view name, Json args) { return testing::call_command(app, name, std::move(args)); }

    // The metrics are given with "b" before "a" on purpose: the ACK is expected to list them
    // sorted.
    static Json result_json() { return Json::parse(R"({"ok":true,"command":"show","message":"Shown.","artifacts":[],"metrics":{"b":1,"a":2},"warnings":[]})"); }
};

TEST_F(AutomationCommands, TakeAnswersTheQueueOnceOldestFirst)
{
    for (auto const* name : { "1", "2" }) {
        auto const path = write_show(name);
        dispatch_automation_request(app, *parse_automation_request(path), path);
    }
    auto const taken = call("take_pending_automation_requests", Json::object());
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->size(), 2u);
    EXPECT_EQ((*taken)[0]["ack_path"], (requests_dir() / "1.ack.json").string());
    EXPECT_EQ((*taken)[1]["command"], "show");
    // The first call emptied the queue, and an empty queue is an empty array, not an error.
    EXPECT_EQ(*call("take_pending_automation_requests", Json::object()), Json::array());
}

TEST_F(AutomationCommands, CompleteWritesOnlyAckPathsThatWereHandedOutOnce)
{
    auto const path = write_show("1");
    dispatch_automation_request(app, *parse_automation_request(path), path);
    auto const ack_path = (requests_dir() / "1.ack.json").string();

    // Not handed out yet.
    auto early = call("complete_automation_request", { { "ackPath", ack_path }, { "result", result_json() } });
    // The request is still queued, not running, so there is nothing to complete. It stays open and
    // is handed out normally by the next call.
    EXPECT_FALSE(early);
    EXPECT_FALSE(fs::exists(ack_path));

    ASSERT_TRUE(call("take_pending_automation_requests", Json::object()));
    auto missing = call("complete_automation_request", { { "result", result_json() } });
    // A call without its ACK path names no request and ends none: the same request is completed
    // successfully further down.
    EXPECT_EQ(missing.error(), "command complete_automation_request missing required key ackPath");
    auto elsewhere = m_cache / "elsewhere.ack.json";
    // The page cannot choose where an ACK goes. Only a path that belongs to a request it has taken
    // is accepted.
    EXPECT_FALSE(call("complete_automation_request", { { "ackPath", elsewhere.string() }, { "result", result_json() } }));
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_FALSE(fs::exists(ack_path));

    EXPECT_EQ(held("1"), "running");
    auto const done = call("complete_automation_request", { { "ackPath", ack_path }, { "result", result_json() } });
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(held("1"), std::nullopt);
    EXPECT_TRUE(done->is_null());
    // The 15 characters run from the opening brace to the comma after true and show that the ACK
    // is indented, with "ok" first.
    EXPECT_EQ(read_text(ack_path).substr(0, 15), "{\n  \"ok\": true,");
    EXPECT_LT(read_text(ack_path).find("\"a\": 2"), read_text(ack_path).find("\"b\": 1"));
    // The first completion took the entry out of the running map, so a repeat with the very same
    // arguments is refused.
    EXPECT_FALSE(call("complete_automation_request", { { "ackPath", ack_path }, { "result", result_json() } }));
}

TEST_F(AutomationCommands, AResultThatCannotBeReadOrWrittenStillEndsTheRequest)
{
    // Both members are missing, yet the expected failure names only "command", the one reported
    // first.
    auto ill_formed = result_json();
    ill_formed.erase("command");
    ill_formed.erase("message");
    auto large = result_json();
    // Twice the 4096 bytes that its case allows, while the short failure text that replaces it
    // fits.
    large["message"] = std::string(8192, 'x');
    struct Case {
        std::string name;
        Json args;                         // without the ACK path
        std::string failure;               // of the call
        std::optional<std::string> answer; // the ACK's message; nothing: no ACK can be written
        std::string error_code;
        rlim_t file_size_limit { RLIM_INFINITY };
    };
    std::vector<Case> const cases {
        { "ill-formed", { { "result", ill_formed } }, "invalid args `result` for command `complete_automation_request`: missing field `command`",
            "Lumvexa's window answered with a result that cannot be read: invalid args `result` for command `complete_automation_request`: "
            "missing field `command`",
            "invalid_result" },
        { "no-result", Json::object(), "command complete_automation_request missing required key result",
            "Lumvexa's window answered with a result that cannot be read: command complete_automation_request missing required key result",
            "invalid_result" },
        // Too large for the room there is: the failure, being short, is written in its stead.
        { "too-large", { { "result", large } }, "File too large (os error 27)",
            "Lumvexa could not write the result of the request: File too large (os error 27)", "ack_write_failed", 4096 },
        { "unwritable", { { "result", result_json() } }, "Is a directory (os error 21)", std::nullopt, {} },
    };
    for (auto const& c : cases) {
        auto const path = write_show(c.name);
        dispatch_automation_request(app, *parse_automation_request(path), path);
    }
    // All requests are taken in one call before any is completed, so each case starts from a
    // running request.
    ASSERT_EQ(call("take_pending_automation_requests", Json::object())->size(), cases.size());
    // A folder where the ACK should go: neither the result nor the failure can be written.
    fs::create_directories(ack_file("unwritable") + "/occupied");
    for (auto const& c : cases) {
        auto args = c.args;
        args["ackPath"] = ack_file(c.name);
        ::testing::internal::CaptureStderr();
        struct rlimit kept { };
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with error 27, the failure under test.
        auto const kept_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = kept;
        // Only the soft limit is lowered and the hard one is kept, so the old value can be set
        // again without special rights. Taking the smaller of the two never raises a limit that
        // was already in force.
        limited.rlim_cur = std::min(kept.rlim_cur, c.file_size_limit);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        auto const completed = call("complete_automation_request", args);
        // Restored before the results are checked, so that a failed check below cannot leave the
        // limit on the rest of the test run.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &kept), 0);
        std::signal(SIGXFSZ, kept_handler);
        auto const logged = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(completed) << c.name;
        EXPECT_EQ(completed.error(), c.failure) << c.name;
        // Its tool no longer hears that it still runs.
        EXPECT_EQ(held(c.name), std::nullopt) << c.name;
        // A good result comes too late: the failed call has already ended the request. The page
        // cannot try again.
        EXPECT_FALSE(call("complete_automation_request", { { "ackPath", ack_file(c.name) }, { "result", result_json() } })) << c.name;
        if (!c.answer) {
            // With a folder in the ACK's place no answer can reach the tool, so the log line and
            // the removed status file are the only traces.
            EXPECT_EQ(logged, "Failed to write automation ACK: " + ack_file(c.name) + ": Is a directory (os error 21)\n") << c.name;
            continue;
        }
        auto const answer = ack(c.name);
        EXPECT_EQ(answer["ok"], false) << c.name;
        EXPECT_EQ(answer["command"], "show") << c.name;
        EXPECT_EQ(answer["workspace"], "browse") << c.name;
        EXPECT_EQ(answer["error_code"], c.error_code) << c.name;
        EXPECT_EQ(answer["message"], *c.answer) << c.name;
    }
}

TEST_F(AutomationCommands, ThePageCannotAnswerARequestTheApplicationCarriesOut)
{
    ASSERT_TRUE(app.pending_automation_requests->start_running(*parse_automation_request(write_clipboard_pin("pin"))));
    // The path is right and the request is running, but it belongs to the application, so the call
    // is refused and the pin stays open for its own outcome.
    EXPECT_FALSE(call("complete_automation_request", { { "ackPath", ack_file("pin") }, { "result", result_json() } }));
    EXPECT_FALSE(fs::exists(ack_file("pin")));
    EXPECT_EQ(held("pin"), "running");
}

} // namespace
} // namespace lumvexa
