/*
 * Checks how shortcut and position texts are read, and what the controller reports before and
 * after settings are applied. The first two tests run pure functions over lists of inputs. The
 * third uses an App both without and with a controller, going through the status command first and
 * then calling the controller functions directly.
 */
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"

#include "test_support/call_command.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::call_command;

TEST(NormalizeShortcut, StoredForm)
{
    struct Case {
        char const* typed;
        char const* stored;
    };
    // Typed order and repeated modifiers survive, "é" keeps its case because only ASCII letters
    // change, and blank text differs from text made of separators alone.
    Case const cases[] = {
        { "⌥⌘A", "Option+Command+A" },
        { "cmd + shift + k", "Command+Shift+K" },
        { "cmd shift\tk", "Command+Shift+K" },
        { "⇧⌃x", "Shift+Ctrl+X" },
        { "A+cmd", "A+Command" },
        { "cmd+cmd+a", "Command+Command+A" },
        { "Control+Alt+f5", "Ctrl+Alt+F5" },
        { "meta+super+option+é", "Command+Command+Option+é" },
        { "Ctrl+Alt+A", "Ctrl+Alt+A" },
        { "", "Ctrl+Alt+A" },
        { " \u3000\n", "Ctrl+Alt+A" },
        { "+++", "" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(normalize_shortcut(c.typed), c.stored) << c.typed;
        // A stored form must normalise to itself. The empty one is left out because empty text
        // turns into the default shortcut.
        if (*c.stored) {
            EXPECT_EQ(normalize_shortcut(c.stored), c.stored);
        }
    }
}

TEST(AutoPinPosition, WordsAndUnknownTexts)
{
    for (auto const* word : { "top-left", "top-right", "bottom-left", "bottom-right", "center", "auto" })
        EXPECT_EQ(auto_pin_position_word(parse_auto_pin_position(word)), word);
    // Near misses: matching is exact, so a capital letter or a leading space is enough to fall
    // back.
    for (auto const* other : { "Auto", "", "middle", " auto" })
        EXPECT_EQ(parse_auto_pin_position(other), AutoPinPosition::TopRight) << other;
}

TEST(ClipboardAutoPinController, StartsOffAndTakesTheStoredSettings)
{
    App app;
    EXPECT_EQ(call_command(app, "get_clipboard_auto_pin_status").error(), "Clipboard auto-pin is not available.");

    app.clipboard_auto_pin = std::make_shared<ClipboardAutoPinController>();
    auto const initial = call_command(app, "get_clipboard_auto_pin_status");
    ASSERT_TRUE(initial);
    EXPECT_EQ(*initial, Json::parse(R"({"enabled":false,"paused":false,"shortcut":"Ctrl+Alt+A","position":"bottom-right",
        "last_observed_change_id":null,"last_processed_change_id":null,"last_pinned_at":null,"error":null})"));

    // Untidy on purpose: the shortcut has outer spaces and symbols, and "Auto" with a capital is
    // not a known word, so top-right is expected.
    AppState state;
    state.clipboard_auto_pin_enabled = true;
    state.clipboard_auto_pin_paused = true;
    state.clipboard_auto_pin_shortcut = " ⌥⌘a ";
    state.clipboard_auto_pin_position = "Auto";
    apply_auto_pin_settings(*app.clipboard_auto_pin, state);
    auto const status = read_auto_pin_status(*app.clipboard_auto_pin);
    EXPECT_TRUE(status.enabled);
    EXPECT_TRUE(status.paused);
    EXPECT_EQ(status.shortcut, "Option+Command+A");
    EXPECT_EQ(status.position, AutoPinPosition::TopRight);

    // A second apply replaces all four settings. Comparing whole statuses also shows that the
    // change ids, pin time and error are still absent.
    apply_auto_pin_settings(*app.clipboard_auto_pin, default_app_state());
    ClipboardAutoPinStatus expected;
    expected.shortcut = "Ctrl+Alt+A";
    expected.position = AutoPinPosition::Auto;
    EXPECT_EQ(read_auto_pin_status(*app.clipboard_auto_pin), expected);
}

} // namespace
} // namespace lumvexa
