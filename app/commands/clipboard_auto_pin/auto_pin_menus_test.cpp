/*
 * Tests what the auto-pin menus show for each state, what their items do when clicked, and how
 * failures read in the three interface languages; the last test covers the parsing of shortcuts.
 * Menus are compared whole, so a moved, added or renamed item fails. Clicks run against a fake
 * host that records window operations, events, the exit status and the tray menu. The notice texts
 * are checked twice: against literals here and against the interface's own dictionary file, so
 * that the two sources cannot drift apart.
 */
#include "commands/clipboard_auto_pin/auto_pin_menus.h"

#include "command_interface/app.h"
#include "commands/clipboard_auto_pin/auto_pin_shortcut.h"
#include "core/text.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::FakeHost;

// Returns an optional so that the case tables can list it next to std::nullopt, the state without
// a controller.
std::optional<ClipboardAutoPinStatus> status(bool enabled, bool paused)
{
    ClipboardAutoPinStatus status;
    status.enabled = enabled;
    status.paused = paused;
    return status;
}

TEST(AutoPinMenus, TrayMenuFollowsTheState)
{
    struct Case {
        std::optional<ClipboardAutoPinStatus> status;
        char const* line;
        char const* toggle;
        bool toggle_enabled;
    };
    // The third case is off and paused at once: the paused flag must not show while auto-pin is
    // off. The fourth, without a status, must look the same.
    Case const cases[] = {
        { status(true, false), "自动钉图：监听中", "暂停自动钉图", true },
        { status(true, true), "自动钉图：已暂停", "恢复自动钉图", true },
        { status(false, true), "自动钉图：未启用", "启用后可在此暂停/恢复", false },
        { std::nullopt, "自动钉图：未启用", "启用后可在此暂停/恢复", false },
    };
    for (auto const& c : cases) {
        // The separators are expected with `enabled` true, the entry's default, because the tray
        // menu sets nothing but their separator flag.
        std::vector<TrayMenuEntry> const expected {
            { "clipboard-auto-pin-open-app", "打开 Lumvexa", true, false },
            { "", "", true, true },
            { "", c.line, false, false },
            { "clipboard-auto-pin-toggle-paused", c.toggle, c.toggle_enabled, false },
            { "clipboard-auto-pin-settings", "钉图设置...", true, false },
            { "clipboard-auto-pin-shortcut-settings", "修改自动钉图快捷键...", true, false },
            { "", "", true, true },
            { "clipboard-auto-pin-quit", "退出 Lumvexa", true, false },
        };
        EXPECT_EQ(auto_pin_tray_menu(c.status, InterfaceLanguage::SimplifiedChinese), expected) << c.line;
    }
}

TEST(AutoPinMenus, DockMenuFollowsTheState)
{
    using A = AutoPinMenuAction;
    struct Case {
        std::optional<ClipboardAutoPinStatus> status;
        char const* line;
        char const* toggle;
        bool toggle_enabled;
    };
    // The off toggle has another text than in the tray menu; the status lines are the same.
    Case const cases[] = {
        { status(true, false), "自动钉图：监听中", "暂停自动钉图", true },
        { status(true, true), "自动钉图：已暂停", "恢复自动钉图", true },
        { status(false, false), "自动钉图：未启用", "启用后可在设置中开启", false },
        { std::nullopt, "自动钉图：未启用", "启用后可在设置中开启", false },
    };
    for (auto const& c : cases) {
        // The separators are disabled here, unlike the tray's, and neither they nor the status
        // line have an action.
        std::vector<DockMenuItem> const expected {
            { "打开 Lumvexa", A::OpenApp, true, false },
            { "", std::nullopt, false, true },
            { c.line, std::nullopt, false, false },
            { c.toggle, A::TogglePaused, c.toggle_enabled, false },
            { "自动钉图设置...", A::Settings, true, false },
            { "", std::nullopt, false, true },
            { "退出 Lumvexa", A::Quit, true, false },
        };
        EXPECT_EQ(auto_pin_dock_menu(c.status, InterfaceLanguage::SimplifiedChinese), expected) << c.line;
    }
}

TEST(AutoPinMenus, TrayIdsAndTheirActions)
{
    // The user data folder is pointed at a temporary one before the state file is written further
    // down, so the test leaves the user's own state alone.
    testing::TempDir data;
    testing::ScopedEnv const data_env("XDG_DATA_HOME", data.path().string());
    FakeHost host;
    App app;
    host.attach(app);
    // The settings items send their event only when a main window exists; without this line their
    // expected events would be missing.
    host.windows.add("main", false);
    struct Case {
        char const* id;
        std::vector<std::string> window_operations;
        std::vector<std::string> events;
        std::optional<int> exit;
    };
    // The last three ids are near misses: the tray icon's own id, a valid id with a trailing
    // blank, and an empty one. None may do anything. Quitting is expected to end with status 0,
    // which differs from an empty `exit`, where no exit was asked for.
    Case const cases[] = {
        { "clipboard-auto-pin-open-app", { "show main", "focus main", "attention main" }, {}, {} },
        { "clipboard-auto-pin-settings", { "show main", "focus main", "attention main" }, { "clipboard-auto-pin:open-settings" }, {} },
        { "clipboard-auto-pin-shortcut-settings", { "show main", "focus main", "attention main" }, { "clipboard-auto-pin:open-settings" }, {} },
        { "clipboard-auto-pin-toggle-paused", {}, {}, {} }, // no controller: nothing
        { "clipboard-auto-pin-quit", {}, {}, 0 },
        { "clipboard-auto-pin", {}, {}, {} },
        { "clipboard-auto-pin-open-app ", {}, {}, {} },
        { "", {}, {}, {} },
    };
    for (auto const& c : cases) {
        // The fakes keep adding to their records, so these are cleared before each click;
        // otherwise a case would also see what the ones before it did.
        host.windows.operations.clear();
        host.events.sent.clear();
        host.desktop.exit_status.reset();
        handle_auto_pin_tray_menu(app, c.id);
        EXPECT_EQ(host.windows.operations, c.window_operations) << c.id;
        std::vector<std::string> events;
        // Compares the names alone; what the events carry is not checked.
        for (auto const& event : host.events.sent)
            events.push_back(event.name);
        EXPECT_EQ(events, c.events) << c.id;
        EXPECT_EQ(host.desktop.exit_status, c.exit) << c.id;
    }

    // With a controller the toggle pauses and resumes, and the tray menu follows.
    app.clipboard_auto_pin = std::make_shared<ClipboardAutoPinController>();
    // The state is written to the file and also applied to the controller. Auto-pin must be
    // enabled, or the toggle line would show the off text, and the language chosen here is why the
    // tray texts below are expected in Simplified Chinese.
    AppState state;
    state.clipboard_auto_pin_enabled = true;
    state.accepted_legal_revision = "2026-07-01";
    state.language_mode = "zh-Hans";
    ASSERT_TRUE(write_app_state_file(state));
    apply_auto_pin_settings(*app.clipboard_auto_pin, state);
    handle_auto_pin_tray_menu(app, "clipboard-auto-pin-toggle-paused");
    EXPECT_TRUE(read_auto_pin_status(*app.clipboard_auto_pin).paused);
    // Index 3 is the toggle, after the open item, a separator and the status line. Nothing here
    // refreshes the tray, so a changed text shows that the toggle does so itself.
    EXPECT_EQ(host.tray.menu.at(3).text, "恢复自动钉图");
    // The second click must undo the first, which shows that the action flips the state and does
    // not just pause.
    handle_auto_pin_tray_menu(app, "clipboard-auto-pin-toggle-paused");
    EXPECT_EQ(host.tray.menu.at(3).text, "暂停自动钉图");
}

TEST(AutoPinNotices, FailuresInEachLanguage)
{
    using enum image_core::ImageFailure::Kind;
    // 16001 × 16000 is 256,016,000 pixels, one column more than the 256,000,000 of 16000 × 16000.
    // The kind is given here by hand, so the test covers the wording and not the measuring.
    image_core::ImageFailure const too_large { TooLarge, 16001, 16000 }, not_readable { NotReadable }, damaged { Damaged };
    std::string const other = "Pin window creation did not return.";
    struct Case {
        InterfaceLanguage language;
        std::array<std::string, 4> notices; // too large, not readable, damaged, another failure
    };
    // In each language the fourth notice keeps the failure's English text after the translated
    // beginning.
    Case const cases[] = {
        { InterfaceLanguage::English,
            { "16001 × 16000 is larger than the 256-megapixel limit", "Cannot be read", "Cannot be decoded",
                "Auto pin could not pin the copied image: Pin window creation did not return." } },
        { InterfaceLanguage::SimplifiedChinese,
            { "16001 × 16000 超过了 256 百万像素的上限", "无法读取", "无法解码", "自动钉图无法钉住复制的图片：Pin window creation did not return." } },
        { InterfaceLanguage::TraditionalChinese,
            { "16001 × 16000 超過了 256 百萬像素的上限", "無法讀取", "無法解碼", "自動釘圖無法釘住複製的圖片：Pin window creation did not return." } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(int(c.language));
        // The picture's reason speaks for itself; the failure's own text, in English, is left out.
        EXPECT_EQ(auto_pin_failure_notice(too_large, "Failed to decode clipboard image: x", c.language), c.notices[0]);
        // The text passed along must not appear in the notice, since the picture has a reason of
        // its own.
        EXPECT_EQ(auto_pin_failure_notice(not_readable, "The clipboard did not answer", c.language), c.notices[1]);
        EXPECT_EQ(auto_pin_failure_notice(damaged, "Failed to decode clipboard image: x", c.language), c.notices[2]);
        EXPECT_EQ(auto_pin_failure_notice(std::nullopt, other, c.language), c.notices[3]);
    }
    // English is the program's own text of each reason.
    EXPECT_EQ(auto_pin_failure_notice(too_large, "", InterfaceLanguage::English), too_large.text());
}

// The interface's text of `key` in the dictionary block that begins with `block`.
std::string interface_text(std::string const& dictionary, std::string_view block, std::string_view key)
{
    // Finds the block first and then the key from there on, since the same key occurs once per
    // language.
    size_t const start = dictionary.find(block);
    size_t const entry = dictionary.find("\"" + std::string(key) + "\": \"", start);
    // An entry beyond the block's closing "};" belongs to a later language and counts as missing.
    // The empty result then fails the comparison in the test, so a key missing from one language
    // is noticed and not covered by another's text.
    if (start == std::string::npos || entry == std::string::npos || entry > dictionary.find("\n};", start))
        return "";
    // The 5 are the quote before the key and the four characters after it: quote, colon, blank,
    // quote. For "picture.damaged", 15 characters long, the text begins 20 characters after the
    // entry.
    size_t const begin = entry + key.size() + 5;
    // The text ends at the next double quote, so this works for texts that contain none.
    return dictionary.substr(begin, dictionary.find('"', begin) - begin);
}

TEST(AutoPinNotices, ReasonsSayWhatTheInterfaceSays)
{
    using enum image_core::ImageFailure::Kind;
    auto const dictionary = testing::read_text(std::filesystem::path(LUMVEXA_SOURCE_DIR) / "ui/src/lib/i18n/dictionary.ts");
    // The tiny size is enough because the kind is set directly; the limit in the text is still
    // 256.
    image_core::ImageFailure const too_large { TooLarge, 7, 8 };
    // The second part of each pair is the start of that language's block as the dictionary file
    // spells it, so renaming a constant there needs the same change here.
    for (auto const& [language, block] : { std::pair { InterfaceLanguage::English, "const en = {" },
             { InterfaceLanguage::SimplifiedChinese, "const zhHans" }, { InterfaceLanguage::TraditionalChinese, "const zhHant" } }) {
        SCOPED_TRACE(block);
        // The dictionary's text is filled in with the same three placeholders, so a difference in
        // their names fails as well as one in the wording.
        EXPECT_EQ(auto_pin_failure_notice(too_large, "", language),
            fill_in(interface_text(dictionary, block, "picture.tooLarge"), { { "width", "7" }, { "height", "8" }, { "limit", "256" } }));
        EXPECT_EQ(auto_pin_failure_notice(image_core::ImageFailure { NotReadable }, "", language), interface_text(dictionary, block, "picture.notReadable"));
        EXPECT_EQ(auto_pin_failure_notice(image_core::ImageFailure { Damaged }, "", language), interface_text(dictionary, block, "picture.damaged"));
    }
}

TEST(AutoPinMenus, RefreshWithoutATrayDoesNothing)
{
    // A bare App has neither a tray nor a controller; the refresh must still report success.
    App app;
    EXPECT_TRUE(refresh_auto_pin_tray(app));
}

// Covers two functions with different demands: parse_shortcut() must name a key it knows, while
// check_shortcut_parts() asks only for a modifier and a key.
TEST(AutoPinShortcut, ParsedForTheKeyGrab)
{
    using P = ParsedShortcut;
    struct Case {
        char const* text;
        std::optional<P> parsed;
        char const* error;
    };
    // Modifiers may come in any order or case, as symbols or separated by blanks, and repeats
    // merge: Option and Alt are the same bit. Letters come out in lower case and other keys under
    // their X11 names, such as "Page_Down" or "slash". F0 and F36 lie just outside the accepted
    // function keys. A lone "+" is a separator and leaves no key. Error texts quote the key in
    // upper case.
    Case const cases[] = {
        { "Ctrl+Alt+A", P { P::Ctrl | P::Alt, "a" }, "" },
        { "alt+ctrl+a", P { P::Ctrl | P::Alt, "a" }, "" },
        { "⌥⌘A", P { P::Alt | P::Super, "a" }, "" },
        { "Option+Alt+a", P { P::Alt, "a" }, "" },
        { "cmd shift k", P { P::Super | P::Shift, "k" }, "" },
        { "Ctrl+F12", P { P::Ctrl, "F12" }, "" },
        { "Ctrl+Shift+7", P { P::Ctrl | P::Shift, "7" }, "" },
        { "Ctrl+Space", P { P::Ctrl, "space" }, "" },
        { "Ctrl+PageDown", P { P::Ctrl, "Page_Down" }, "" },
        { "Ctrl+ArrowUp", P { P::Ctrl, "Up" }, "" },
        { "Ctrl+/", P { P::Ctrl, "slash" }, "" },
        { "Ctrl+`", P { P::Ctrl, "grave" }, "" },
        { "+", std::nullopt, "Invalid shortcut: no key" },
        { "Ctrl+Shift", std::nullopt, "Invalid shortcut: no key" },
        { "Ctrl+F0", std::nullopt, "Invalid shortcut: unknown key \"F0\"" },
        { "Ctrl+F36", std::nullopt, "Invalid shortcut: unknown key \"F36\"" },
        { "Ctrl+Hyper", std::nullopt, "Invalid shortcut: unknown key \"HYPER\"" },
        { "Ctrl+A+B", std::nullopt, "Invalid shortcut: more than one key (A, B)" },
    };
    for (auto const& c : cases) {
        auto const parsed = parse_shortcut(c.text);
        // `error` is compared only when no parsed shortcut is expected; in the other cases it is
        // left empty.
        if (c.parsed)
            EXPECT_EQ(parsed.value(), *c.parsed) << c.text;
        else
            EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
    // The key may come before the modifier, a modifier may be repeated, and a letter outside ASCII
    // counts as a key.
    for (auto const* accepted : { "Ctrl+A", "A+Ctrl", "Command+Shift+K", "Ctrl+Ctrl+F5", "Option+é" })
        EXPECT_TRUE(check_shortcut_parts(accepted)) << accepted;
    // Each lacks a part: "K" and "F5+K" have no modifier, "Command" and "Command+Shift" no key,
    // and the empty text neither. All get the same error text.
    for (auto const* refused : { "K", "Command", "Command+Shift", "", "F5+K" })
        EXPECT_EQ(check_shortcut_parts(refused).error(), SHORTCUT_NEEDS_MODIFIER_AND_KEY_TEXT) << refused;
}

} // namespace
} // namespace lumvexa
