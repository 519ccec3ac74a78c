/*
 * Runs the close rule, the show operation and the quit rule against fakes. FakeWindows maps a
 * label to its visibility: a missing key means no such window, while false means a window that
 * exists but is hidden. Each case builds a new App and new fakes, so no visibility carries over
 * between rows.
 */
#include "shell/main_window.h"

#include "command_interface/app.h"
#include "commands/clipboard_auto_pin/clipboard_auto_pin_controller.h"
#include "commands/state/app_state.h"
#include "test_support/fake_host.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

// The comparison is by case-sensitive prefix: a bare "pin-" counts as content, "pin-controls-"
// takes precedence over "pin-" and does not, and "Main" is not "main".
TEST(MainWindow, ContentWindowLabels)
{
    for (auto [label, content] : std::initializer_list<std::pair<char const*, bool>> {
             { "main", true }, { "fullscreen-viewer", true }, { "pin-abc", true }, { "pin-", true },
             { "pin-controls-abc", false }, { "pin-controls-", false }, { "multi-fullscreen-viewer", false },
             { "Main", false }, { "settings", false }, { "", false } }) {
        SCOPED_TRACE(label);
        EXPECT_EQ(is_content_window_label(label), content);
    }
}

// Only a visible content window keeps the main one from closing. A hidden viewer does not count,
// nor does a visible controls window; in the last row "pin-8" alone decides.
TEST(MainWindow, CloseHidesWhileAnotherContentWindowIsVisible)
{
    struct Case {
        std::map<std::string, bool> others;
        bool closes;
    };
    for (auto const& [others, closes] : std::initializer_list<Case> {
             { {}, true },
             { { { "fullscreen-viewer", true } }, false },
             { { { "fullscreen-viewer", false } }, true },
             { { { "pin-7", true } }, false },
             { { { "multi-fullscreen-viewer", true } }, true },
             { { { "pin-controls-7", true } }, true },
             { { { "pin-controls-7", true }, { "pin-7", false }, { "pin-8", true } }, false } }) {
        testing::FakeWindows windows;
        windows.visible = others;
        // "main" is visible in each row, so the empty first row also proves that it does not count
        // as its own reason to stay.
        windows.visible["main"] = true;
        App app;
        app.windows = &windows;
        EXPECT_EQ(handle_main_window_close_request(app), closes);
        EXPECT_EQ(windows.visible["main"], closes); // kept open means hidden
    }
}

// "main" may close here because it is the only window in the fake and the App has no auto-pin
// controller, so neither reason to hide it applies.
TEST(MainWindow, PinWindowsStayForTheirPageToCloseOtherWindowsClose)
{
    for (auto [label, closes] : std::initializer_list<std::pair<char const*, bool>> {
             { "pin-7", false }, { "pin-", false }, { "pin-controls-7", true }, { "fullscreen-viewer", true }, { "settings", true }, { "main", true } }) {
        SCOPED_TRACE(label);
        testing::FakeWindows windows;
        windows.visible["main"] = true;
        App app;
        app.windows = &windows;
        EXPECT_EQ(handle_window_close_request(app, label), closes);
    }
}

TEST(MainWindow, CloseHidesWhileClipboardAutoPinIsEnabled)
{
    for (bool enabled : { false, true }) {
        testing::FakeWindows windows;
        windows.visible["main"] = true;
        App app;
        app.windows = &windows;
        app.clipboard_auto_pin = std::make_shared<ClipboardAutoPinController>();
        AppState settings;
        settings.clipboard_auto_pin_enabled = enabled;
        // The flag reaches the controller through its settings, the same record the application
        // stores, and the close rule then reads it back from the controller's status.
        apply_auto_pin_settings(*app.clipboard_auto_pin, settings);
        EXPECT_EQ(handle_main_window_close_request(app), !enabled);
        EXPECT_EQ(windows.visible["main"], !enabled);
    }
}

TEST(MainWindow, ShowUnminimisesFocusesAndAsksForAttention)
{
    testing::FakeWindows windows;
    App app;
    show_main_window(app); // no window control
    app.windows = &windows;
    show_main_window(app);
    EXPECT_TRUE(windows.operations.empty()); // no window "main" yet

    // Adding the key makes the window exist, though hidden. From here the show request has a
    // target, and the operations must come in the order show, focus, attention.
    windows.visible["main"] = false;
    show_main_window(app);
    EXPECT_EQ(windows.operations, (std::vector<std::string> { "show main", "focus main", "attention main" }));
    EXPECT_TRUE(windows.visible["main"]);
}

// The quit rule sleeps in the calling thread, so the five rows take at least 900 ms together. A
// visible controls window or "multi-fullscreen-viewer" does not keep the application alive.
TEST(MainWindow, QuitRuleExitsOnlyWithNothingVisible)
{
    struct Case {
        std::map<std::string, bool> visible;
        bool exits;
    };
    for (auto const& [visible, exits] : std::initializer_list<Case> {
             { {}, true },
             { { { "main", false } }, true },
             { { { "main", true } }, false },
             { { { "main", false }, { "pin-1", true } }, false },
             { { { "main", false }, { "multi-fullscreen-viewer", true }, { "pin-controls-1", true } }, true } }) {
        testing::FakeWindows windows;
        windows.visible = visible;
        testing::FakeDesktop desktop;
        App app;
        app.windows = &windows;
        app.desktop = &desktop;
        quit_when_no_window_visible(app);
        // An empty exit_status means exit was not called, which keeps "did not exit" apart from an
        // exit with status 0.
        EXPECT_EQ(desktop.exit_status, exits ? std::optional(0) : std::nullopt);
    }
}

} // namespace
} // namespace lumvexa
