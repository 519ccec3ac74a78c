/*
 * Runs the auto-pin operations against a fake host and a state file in a temporary directory. Each
 * test writes a record, starts auto-pin from it, performs operations and then compares the traces
 * they leave: the stored record, the controller's status, the events, the grabbed shortcut, the
 * notifications and the tray text. The start-up's own events are dropped, so the recorded ones
 * belong to the operation under test. Tests that loop over cases mostly share one host, and take a
 * new controller where a case must not inherit the last one's state.
 */
#include "commands/clipboard_auto_pin/auto_pin_operations.h"

#include "commands/clipboard_auto_pin/auto_pin_shortcut.h"
#include "core/files.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumvexa {
namespace {

using testing::FakeHost;
using testing::ScopedEnv;
using testing::TempDir;

// The change count the fake clipboard reports. A status that carries this number has taken the
// baseline; one that does not has left the clipboard uncounted.
constexpr uint64_t CLIPBOARD_CHANGES = 7;

// The record a test begins with. All but Off are stored as enabled; Paused adds the pause flag,
// and Gated differs from Listening only in the accepted revision.
enum class Start {
    Off,
    Listening,
    Paused,
    Gated, // the file says listening, the terms are not accepted
};

// Gives each test its own data directory, host and App. The order of the members matters: the
// directory must exist before the variable that names it, and is removed after that variable is
// restored.
struct AutoPinTest : ::testing::Test {
    TempDir data;
    // Points the state file at the temporary directory, so that a test neither reads nor
    // overwrites the settings of the user who runs it.
    ScopedEnv data_env { "XDG_DATA_HOME", data.path().string() };
    FakeHost host;
    App app;
    std::shared_ptr<ClipboardAutoPinController> controller = std::make_shared<ClipboardAutoPinController>();

    void SetUp() override
    {
        host.attach(app);
        host.clipboard.changes = CLIPBOARD_CHANGES;
        // Comes last in the set-up, but each start() that needs a clean controller in a loop calls
        // for it again.
        fresh_controller();
    }

    // Replaces the controller in the App as well as in the fixture; the operations get it from the
    // test, start-up and the shortcut handler from the App, and both must see the same one. A new
    // object also drops the baseline of the case before.
    void fresh_controller()
    {
        controller = std::make_shared<ClipboardAutoPinController>();
        app.clipboard_auto_pin = controller;
        // The watcher thread would outlive the test's App.
        controller->locked([](auto& fields) { fields.watcher_started = true; });
    }

    // The defaults give a shortcut that can be grabbed and the Simplified Chinese texts that most
    // expectations here compare with.
    void start(Start start, std::string shortcut = "Ctrl+Alt+A", std::string language_mode = "zh-Hans")
    {
        AppState state;
        state.language_mode = std::move(language_mode);
        state.clipboard_auto_pin_enabled = start != Start::Off;
        state.clipboard_auto_pin_paused = start == Start::Paused;
        state.clipboard_auto_pin_shortcut = std::move(shortcut);
        // The older of the two revisions does not meet the required one, which is what makes a
        // start Gated.
        state.accepted_legal_revision = start == Start::Gated ? "2026-06-30" : "2026-07-01";
        // The file has to be there before any operation runs, since they read it and not the state
        // passed to start-up. A failed assertion here leaves only this helper; the test itself
        // goes on.
        ASSERT_TRUE(write_app_state_file(state));
        // Gated here because start-up applies the settings as it gets them.
        start_clipboard_auto_pin(app, gate_auto_pin_settings(state));
        // A listening start sends a status event of its own, which would otherwise stand first in
        // each expected list.
        host.events.sent.clear();
    }

    // Adds the payload when it is a plain string, so a toast shows which message it carries, as in
    // "clipboard-auto-pin:toast settings.autoPinToastPaused". A status event has an object as
    // payload and appears by name alone.
    std::vector<std::string> event_names() const
    {
        std::vector<std::string> names;
        for (auto const& event : host.events.sent)
            names.push_back(event.name + (event.payload.is_string() ? " " + event.payload.get<std::string>() : ""));
        return names;
    }
};

// Crosses the four starts with the five operations, twenty rows in all, and checks what each
// leaves in the file, in the controller and among the events.
TEST_F(AutoPinTest, StateMachine)
{
    // The values index the `operations` array below, so both must keep the same order.
    enum class Op {
        Enable,
        Disable,
        Pause,
        Resume,
        Toggle,
    };
    // The stored flags are those in the file after the operation, which for a Gated start differ
    // from what the controller holds.
    struct Case {
        Start start;
        Op op;
        bool stored_enabled;
        bool stored_paused;
        bool baseline; // the answer carries the clipboard's change count as seen
        std::vector<std::string> events;
        // A refused row expects the file as the start wrote it and no event.
        bool refused { false };
    };
    std::string const status = "clipboard-auto-pin:status";
    std::string const paused = "clipboard-auto-pin:toast settings.autoPinToastPaused";
    std::string const listening = "clipboard-auto-pin:toast settings.autoPinToastListening";
    // Some rows are less plain than the rest. Off with Toggle stores a pause, because the toggle
    // looks at the pause flag alone. Listening with Disable still carries the baseline, as
    // switching off does not clear the count. Paused with Enable keeps the pause, so it does not
    // start listening and takes no baseline. Gated with Pause stores the pause but sends no toast,
    // since the controller has auto-pin off.
    Case const cases[] = {
        { Start::Off, Op::Enable, true, false, true, { status } },
        { Start::Off, Op::Disable, false, false, false, { status } },
        { Start::Off, Op::Pause, false, true, false, { status } },
        { Start::Off, Op::Resume, false, false, false, { status } },
        { Start::Off, Op::Toggle, false, true, false, { status } },
        { Start::Listening, Op::Enable, true, false, true, { status } }, // the start-up took the baseline
        { Start::Listening, Op::Disable, false, false, true, { status } },
        { Start::Listening, Op::Pause, true, true, true, { status, paused } },
        { Start::Listening, Op::Resume, true, false, true, { status, listening } },
        { Start::Listening, Op::Toggle, true, true, true, { status, paused } },
        { Start::Paused, Op::Enable, true, true, false, { status } },
        { Start::Paused, Op::Disable, false, true, false, { status } },
        { Start::Paused, Op::Pause, true, true, false, { status, paused } },
        { Start::Paused, Op::Resume, true, false, true, { status, listening } },
        { Start::Paused, Op::Toggle, true, false, true, { status, listening } },
        { Start::Gated, Op::Enable, true, false, false, {}, true },
        { Start::Gated, Op::Disable, false, false, false, { status } },
        { Start::Gated, Op::Pause, true, true, false, { status } },
        { Start::Gated, Op::Resume, true, false, false, {}, true },
        { Start::Gated, Op::Toggle, true, true, false, { status } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << int(c.start) << " op " << int(c.op));
        // Without a new controller the baseline of an earlier row would show up in rows that
        // expect none.
        fresh_controller();
        start(c.start);
        std::function<Result<ClipboardAutoPinStatus>()> const operations[] = {
            [&] { return set_auto_pin_enabled(app, *controller, true); },
            [&] { return set_auto_pin_enabled(app, *controller, false); },
            [&] { return set_auto_pin_paused(app, *controller, true); },
            [&] { return set_auto_pin_paused(app, *controller, false); },
            [&] { return toggle_auto_pin_paused(app, *controller); },
        };
        auto const answer = operations[int(c.op)]();
        // Checked before the refused rows leave the loop, so that they too prove the file
        // untouched.
        auto const stored = read_app_state_file();
        EXPECT_EQ(stored.clipboard_auto_pin_enabled, c.stored_enabled);
        EXPECT_EQ(stored.clipboard_auto_pin_paused, c.stored_paused);
        EXPECT_EQ(event_names(), c.events);
        if (c.refused) {
            EXPECT_EQ(answer.error(), AUTO_PIN_TERMS_NOT_ACCEPTED_TEXT);
            continue;
        }
        ASSERT_TRUE(answer) << answer.error();
        // Compares two truths, so a row without a baseline fails if the count turns up anyway.
        EXPECT_EQ(answer->last_observed_change_id == CLIPBOARD_CHANGES, c.baseline);
        // The controller never listens while the terms are not accepted.
        bool const listening_now = c.start != Start::Gated && c.stored_enabled && !c.stored_paused;
        // Derives the expected state from the row: Paused with Resume stores enabled and not
        // paused, hence listening; Gated never does, whatever is stored.
        EXPECT_EQ(answer->enabled && !answer->paused, listening_now);
        // The status comes before any toast, and what the windows receive equals what the caller
        // gets.
        EXPECT_EQ(host.events.sent.front().payload, auto_pin_status_json(*answer));
    }
}

TEST_F(AutoPinTest, StartUpTakesTheBaselineOnlyWhenListening)
{
    for (auto [state, baseline] : { std::pair(Start::Listening, true), std::pair(Start::Paused, false), std::pair(Start::Gated, false) }) {
        fresh_controller();
        start(state);
        // StateMachine looks at the observed count, this at the processed one: the baseline sets
        // both, so the present content is not handled later as new.
        EXPECT_EQ(read_auto_pin_status(*controller).last_processed_change_id == CLIPBOARD_CHANGES, baseline);
        // The shortcut is grabbed whenever auto-pin is on, paused or not; the tray shows the state.
        EXPECT_EQ(host.global_shortcut.grabbed.has_value(), state != Start::Gated);
        // The third entry of the menu is the state line. A gated start shows the text for off
        // although the file says on.
        EXPECT_EQ(host.tray.menu.at(2).text, state == Start::Listening ? "自动钉图：监听中" : state == Start::Paused ? "自动钉图：已暂停"
                                                                                                                     : "自动钉图：未启用");
    }
}

// The cases run on one controller without a restart, so each accepted shortcut is the one that the
// next refused case must leave in place.
TEST_F(AutoPinTest, ShortcutChanges)
{
    start(Start::Listening);
    // A letter key is held in lower case here, although the stored text spells it "A".
    ParsedShortcut const ctrl_alt_a { ParsedShortcut::Ctrl | ParsedShortcut::Alt, "a" };
    ASSERT_EQ(host.global_shortcut.grabbed, ctrl_alt_a);
    struct Case {
        char const* typed;
        char const* answer; // the stored shortcut, or the error
    };
    // The first three fail the check of the parts, the next two pass it and fail in the parse.
    // Blank text is accepted and becomes the default. The last row leaves "Option+F5" in force for
    // the refusal after the loop.
    Case const cases[] = {
        { "K", "Shortcut must include at least one modifier and one key." },
        { "Command+Shift", "Shortcut must include at least one modifier and one key." },
        { "Command", "Shortcut must include at least one modifier and one key." },
        { "ctrl+é", "Invalid shortcut: unknown key \"é\"" },
        { "ctrl+a+b", "Invalid shortcut: more than one key (A, B)" },
        { "⌘⇧k", "Command+Shift+K" },
        { "  ", "Ctrl+Alt+A" },
        { "option+f5", "Option+F5" },
    };
    for (auto const& c : cases) {
        auto const before = read_app_state_file().clipboard_auto_pin_shortcut;
        auto const grabbed = host.global_shortcut.grabbed;
        auto const answer = set_auto_pin_shortcut(app, *controller, c.typed);
        // Branches on what happened, not on a flag in the row. A shortcut wrongly accepted still
        // fails, as its text cannot equal the expected error message.
        if (answer) {
            EXPECT_EQ(answer->shortcut, c.answer);
            EXPECT_EQ(read_app_state_file().clipboard_auto_pin_shortcut, c.answer);
            EXPECT_EQ(host.global_shortcut.grabbed, parse_shortcut(c.answer).value());
        } else {
            EXPECT_EQ(answer.error(), c.answer) << c.typed;
            EXPECT_EQ(read_app_state_file().clipboard_auto_pin_shortcut, before);
            EXPECT_EQ(host.global_shortcut.grabbed, grabbed);
        }
    }

    // A grab the desktop refuses leaves the earlier shortcut working and the file alone.
    host.global_shortcut.refusal = "taken";
    EXPECT_EQ(set_auto_pin_shortcut(app, *controller, "Ctrl+Shift+V").error(), "taken");
    EXPECT_EQ(read_app_state_file().clipboard_auto_pin_shortcut, "Option+F5");
    // Option and Alt are the same modifier bit, and a function key keeps its capital letter.
    EXPECT_EQ(host.global_shortcut.grabbed, (ParsedShortcut { ParsedShortcut::Alt, "F5" }));
    // The controller must keep the earlier text as well, because the handler compares presses with
    // it.
    EXPECT_EQ(read_auto_pin_status(*controller).shortcut, "Option+F5");
}

TEST_F(AutoPinTest, EnablingWithABlankShortcutStoresTheDefaultAndDisablingReleasesIt)
{
    // Spaces instead of an empty string, to show that blank covers both.
    start(Start::Off, "   ");
    ASSERT_TRUE(set_auto_pin_enabled(app, *controller, true));
    EXPECT_EQ(read_app_state_file().clipboard_auto_pin_shortcut, "Ctrl+Alt+A");
    EXPECT_EQ(host.global_shortcut.grabbed, (ParsedShortcut { ParsedShortcut::Ctrl | ParsedShortcut::Alt, "a" }));
    // Switching off gives the grab back to the desktop; the stored shortcut stays for the next
    // time.
    ASSERT_TRUE(set_auto_pin_enabled(app, *controller, false));
    EXPECT_FALSE(host.global_shortcut.grabbed);

    host.global_shortcut.refusal = "taken";
    // The grab is tried before the write, so its refusal leaves both the file and the controller
    // off.
    EXPECT_EQ(set_auto_pin_enabled(app, *controller, true).error(), "taken");
    EXPECT_FALSE(read_app_state_file().clipboard_auto_pin_enabled);
    EXPECT_FALSE(read_auto_pin_status(*controller).enabled);
}

// The words are matched by exact case. "Auto" follows "auto", so the result "top-right" shows that
// an unknown word is replaced by the fallback, not ignored in favour of the earlier position.
TEST_F(AutoPinTest, PositionWords)
{
    start(Start::Listening);
    for (auto [typed, stored] : { std::pair("auto", "auto"), std::pair("Auto", "top-right"), std::pair("", "top-right"), std::pair("middle", "top-right"),
             std::pair("center", "center") }) {
        auto const answer = set_auto_pin_position(app, *controller, typed);
        ASSERT_TRUE(answer);
        EXPECT_EQ(auto_pin_position_word(answer->position), stored);
        EXPECT_EQ(read_app_state_file().clipboard_auto_pin_position, stored);
    }
}

TEST_F(AutoPinTest, TheShortcutPressTogglesPauseOnlyWhileEnabled)
{
    start(Start::Listening);
    ParsedShortcut const configured { ParsedShortcut::Ctrl | ParsedShortcut::Alt, "a" };
    // The right key with a modifier missing must do nothing: a press has to match in both.
    handle_global_shortcut(app, ParsedShortcut { ParsedShortcut::Ctrl, "a" });
    EXPECT_FALSE(read_auto_pin_status(*controller).paused);
    handle_global_shortcut(app, configured);
    EXPECT_TRUE(read_auto_pin_status(*controller).paused);
    EXPECT_TRUE(read_app_state_file().clipboard_auto_pin_paused);
    handle_global_shortcut(app, configured);
    EXPECT_FALSE(read_auto_pin_status(*controller).paused);
    // With the main window hidden its toast is not seen: a desktop notification says it instead.
    EXPECT_EQ(host.desktop.notifications, (std::vector<std::string> { "自动钉图：已暂停", "自动钉图：监听中" }));
    // With the window in view the toast is enough. The two presses pause and resume, so auto-pin
    // listens again afterwards and the count of notifications stays at two.
    host.windows.visible["main"] = true;
    handle_global_shortcut(app, configured);
    handle_global_shortcut(app, configured);
    EXPECT_EQ(host.desktop.notifications.size(), 2u);
    // Hidden again, so that a notification sent by mistake further down would be counted.
    host.windows.visible["main"] = false;

    ASSERT_TRUE(set_auto_pin_enabled(app, *controller, false));
    // The handler has to stop at the enabled flag. If the press reached the toggle, a pause would
    // be stored even with auto-pin off.
    handle_global_shortcut(app, configured);
    EXPECT_FALSE(read_app_state_file().clipboard_auto_pin_paused);
    EXPECT_EQ(host.desktop.notifications.size(), 2u);
}

// A set language mode wins over the system's languages. With "system" the list is taken in order:
// German is passed over for the Traditional Chinese after it in "de_DE:zh_TW", and English wins in
// "en_US:fr_FR" because it comes first.
TEST_F(AutoPinTest, PauseAndResumeNotificationsAndTheTrayFollowTheInterfaceLanguage)
{
    struct Case {
        std::string language_mode;
        char const* system_languages;
        std::vector<std::string> notifications;
    };
    for (auto const& [language_mode, system_languages, notifications] : std::initializer_list<Case> {
             { "en", "zh_CN", { "Auto pin: paused", "Auto pin: listening" } },
             { "zh-Hans", "en_US", { "自动钉图：已暂停", "自动钉图：监听中" } },
             { "zh-Hant", "en_US", { "自動釘圖：已暫停", "自動釘圖：監聽中" } },
             { "system", "de_DE:zh_TW", { "自動釘圖：已暫停", "自動釘圖：監聽中" } },
             { "system", "zh_SG", { "自动钉图：已暂停", "自动钉图：监听中" } },
             { "system", "en_US:fr_FR", { "Auto pin: paused", "Auto pin: listening" } },
         }) {
        SCOPED_TRACE(language_mode + " " + system_languages);
        // Lasts for one row; the earlier value is back before the next row sets its own.
        ScopedEnv const languages { "LANGUAGE", system_languages };
        fresh_controller();
        // The host is shared by the rows, so the notifications of the last one would otherwise be
        // compared too.
        host.desktop.notifications.clear();
        start(Start::Listening, "Ctrl+Alt+A", language_mode);
        // The first toggle pauses and the second resumes, which gives the two texts in the order
        // of the row. The tray must show the same words as the notification each time.
        ASSERT_TRUE(toggle_auto_pin_paused(app, *controller));
        EXPECT_EQ(host.tray.menu.at(2).text, notifications[0]);
        ASSERT_TRUE(toggle_auto_pin_paused(app, *controller));
        EXPECT_EQ(host.desktop.notifications, notifications);
        EXPECT_EQ(host.tray.menu.at(2).text, notifications[1]);
    }
}

} // namespace
} // namespace lumvexa
