#include "commands/pin/pin_controls_monitor.h"

#include "test_support/fake_host.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumvexa {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;

void open_window(FakeHost& host, std::string label, Rect frame, bool visible = true)
{
    ToolWindowSpec spec;
    spec.label = std::move(label);
    spec.position = Point { frame.x, frame.y };
    spec.width = frame.width;
    spec.height = frame.height;
    spec.visible = visible;
    host.desktop_windows.open_tool_window(spec).release_value();
}

// Waits up to a second for the watch of a stopped record to end.
bool watch_ends(PinMonitorEntry& entry)
{
    auto running = [&] { return entry.lock.locked([&]() -> Result<bool> { return entry.record.thread_running; }).value(); };
    for (int i = 0; i < 50 && running(); ++i)
        std::this_thread::sleep_for(20ms);
    return !running();
}

App app_with_monitor(FakeHost& host)
{
    App app;
    host.attach(app);
    app.pin_controls_monitor = std::make_shared<PinControlsMonitor>();
    return app;
}

// One pin "p" at (100, 100) sized 400 × 300, its hidden controls window, and a watch whose ticks
// the test runs by hand at chosen instants.
struct PinWatchTest : ::testing::Test {
    FakeHost host;
    App app = app_with_monitor(host);
    PinWatch watch;
    MonitorClock::time_point now = MonitorClock::now();

    void SetUp() override
    {
        open_window(host, "pin-p", { 100, 100, 400, 300 });
        open_window(host, "pin-controls-p", { 0, 0, 386, 44 }, false);
        watch = PinWatch { "p", "pin-p", "pin-controls-p", 1700ms, app.pin_controls_monitor->ensure("p").value() };
        watch.entry->record.active = true;
        watch.entry->record.hide_deadline = now + watch.delay;
    }

    void TearDown() override
    {
        // Lets a correction thread of a shown controls window (80 ms after the show) finish, with room
        // for a slow machine.
        std::this_thread::sleep_for(500ms);
    }

    void tick(Point pointer, bool left = false, std::chrono::milliseconds later = 60ms)
    {
        now += later;
        host.desktop_windows.pointer_state = PointerState { pointer, left };
        ASSERT_TRUE(run_pin_monitor_tick(app, watch, now));
    }

    PinMonitorRecord& record() { return watch.entry->record; }
    bool controls_visible() { return host.windows.is_window_visible("pin-controls-p"); }

    std::vector<std::string> event_texts()
    {
        std::vector<std::string> texts;
        for (auto const& event : std::exchange(host.events.sent, {}))
            texts.push_back(event.name + " " + event.payload.dump());
        return texts;
    }
};

TEST_F(PinWatchTest, ControlsFollowThePointer)
{
    tick({ 200, 200 }); // already on the pin at the first look: shown
    EXPECT_TRUE(controls_visible());
    tick({ 50, 50 }); // outside
    EXPECT_FALSE(controls_visible());
    tick({ 200, 200 }); // back on the content
    EXPECT_TRUE(controls_visible());
    EXPECT_TRUE(record().controls_shown);
    EXPECT_EQ(host.desktop_windows.frames["pin-controls-p"], (Rect { 107, 400, 386, 44 })); // directly below, centred
    auto const events = event_texts();
    EXPECT_NE(std::find(events.begin(), events.end(), R"(pin:pointer-region-changed {"pinId":"p","region":"outside"})"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), R"(pin:controls-placement-changed {"pinId":"p","placement":"below-external"})"), events.end());

    tick({ 200, 420 }); // over the controls: they take the pointer
    EXPECT_FALSE(record().controls_ignore_mouse);
    tick({ 200, 420 }, false, 5s); // resting on the controls never hides them
    EXPECT_TRUE(controls_visible());
    tick({ 200, 200 }); // back on the content: click-through again
    EXPECT_TRUE(record().controls_ignore_mouse);

    event_texts();
    tick({ 200, 200 }, false, 1800ms); // resting on the content past the delay
    EXPECT_FALSE(controls_visible());
    EXPECT_EQ(event_texts(), (std::vector<std::string> { R"(pin:controls-hidden {"pinId":"p","reason":"idle"})" }));
    tick({ 205, 200 });
    EXPECT_TRUE(controls_visible());
    tick({ 600, 600 });
    EXPECT_FALSE(controls_visible());
    EXPECT_EQ(event_texts().back(), R"(pin:controls-hidden {"pinId":"p","reason":"outside"})");
}

TEST_F(PinWatchTest, ControlsShowOnceTheirWindowIsThereToAPointerAtRest)
{
    host.desktop_windows.destroy_window("pin-controls-p");
    tick({ 200, 200 }); // on the pin before its controls window exists
    EXPECT_FALSE(record().controls_shown);
    open_window(host, "pin-controls-p", { 0, 0, 386, 44 }, false);
    tick({ 200, 200 }); // the pointer has not moved since
    EXPECT_TRUE(controls_visible());
    EXPECT_TRUE(record().controls_shown);
}

TEST_F(PinWatchTest, WindowDragEndsWhenTheButtonIsReleased)
{
    tick({ 50, 50 });
    tick({ 200, 200 });
    ASSERT_TRUE(start_pin_content_drag(app, "p"));
    EXPECT_TRUE(record().window_dragging);
    EXPECT_FALSE(controls_visible());
    tick({ 220, 200 }, true);
    EXPECT_FALSE(controls_visible());
    event_texts();
    tick({ 220, 200 }, false);
    auto const events = event_texts();
    EXPECT_EQ(std::count(events.begin(), events.end(), R"(pin:window-drag-ended {"pinId":"p"})"), 1);
    EXPECT_FALSE(record().window_dragging);
    // A move that the desktop began after the release would follow the pointer on: it is ended.
    auto const& operations = host.desktop_windows.operations;
    EXPECT_NE(std::find(operations.begin(), operations.end(), "end drag pin-p"), operations.end());
    tick({ 220, 200 }, false, 120ms); // show_at has passed: the controls come back without movement
    EXPECT_TRUE(controls_visible());
}

TEST_F(PinWatchTest, EdgeDragKeepsTheControlsAway)
{
    tick({ 50, 50 });
    tick({ 200, 200 });
    ASSERT_TRUE(controls_visible());
    event_texts();
    tick({ 104, 200 }, true); // press within the 10-point band of the left edge
    EXPECT_FALSE(controls_visible());
    tick({ 90, 200 }, true);
    tick({ 80, 200 }, true);
    auto const during = event_texts();
    EXPECT_EQ(during, (std::vector<std::string> { R"(pin:controls-hidden {"pinId":"p","reason":"outside"})" }));
    tick({ 200, 200 }, false); // released: the edge drag ends
    EXPECT_FALSE(record().edge_dragging);
    tick({ 210, 200 });
    EXPECT_EQ(event_texts().front(), R"(pin:pointer-region-changed {"pinId":"p","region":"content"})");
}

TEST_F(PinWatchTest, EdgeDragByThePage)
{
    tick({ 50, 50 });
    tick({ 200, 200 });
    ASSERT_TRUE(controls_visible());
    event_texts();
    ASSERT_TRUE(start_pin_edge_drag(app, "p", WindowEdge::BottomRight));
    EXPECT_EQ(host.desktop_windows.operations.back(), "resize drag pin-p bottom-right");
    tick({ 500, 400 }, true);
    tick({ 540, 430 }, true);
    EXPECT_FALSE(controls_visible());
    EXPECT_EQ(event_texts(), (std::vector<std::string> { R"(pin:controls-hidden {"pinId":"p","reason":"outside"})" }));
    tick({ 540, 430 }, false);
    EXPECT_FALSE(record().edge_dragging);
    EXPECT_TRUE(record().controls_enabled);

    // A resize that cannot begin (the button is already up) ends with the next tick all the same.
    host.desktop_windows.drag_failure = "The pointer's button is not held.";
    EXPECT_EQ(start_pin_edge_drag(app, "p", WindowEdge::Left).error(), "The pointer's button is not held.");
    tick({ 300, 300 }, false);
    EXPECT_FALSE(record().edge_dragging);
    EXPECT_EQ(start_pin_edge_drag(app, "gone", WindowEdge::Left).error(), "Pin window not found.");
}

TEST_F(PinWatchTest, OnlyTheUppermostPinShowsItsControls)
{
    auto const over = [&](Point pointer, std::string const& window) {
        now += 60ms;
        host.desktop_windows.pointer_state = PointerState { pointer, false, window };
        ASSERT_TRUE(run_pin_monitor_tick(app, watch, now));
    };
    over({ 50, 50 }, "");
    over({ 200, 200 }, "pin-q"); // another pin lies over this one here
    over({ 210, 200 }, "pin-q");
    EXPECT_FALSE(controls_visible());
    EXPECT_EQ(record().last_region, PointerRegion::Outside);
    over({ 220, 200 }, "pin-p");
    EXPECT_TRUE(controls_visible());
    over({ 230, 200 }, ""); // another program's window
    EXPECT_FALSE(controls_visible());
}

TEST_F(PinWatchTest, ImagePanReportsDeltasAndItsEnd)
{
    tick({ 200, 200 });
    ASSERT_TRUE(set_pin_interaction_state(app, "p", "pan", true, true));
    EXPECT_EQ(host.desktop_windows.operations.back(), "cursor pin-p 4"); // grabbing
    tick({ 200, 200 }, true);
    event_texts();
    tick({ 230, 200 }, true);
    auto events = event_texts();
    EXPECT_NE(std::find(events.begin(), events.end(), R"(pin:pan-delta {"pinId":"p","dx":30.0,"dy":0.0})"), events.end());
    tick({ 600, 200 }, false); // released outside the pin
    events = event_texts();
    EXPECT_EQ(std::count(events.begin(), events.end(), R"(pin:image-pan-ended {"pinId":"p"})"), 1);
    EXPECT_FALSE(record().image_panning);
    EXPECT_FALSE(record().pan_anchor);
}

TEST_F(PinWatchTest, SettlesOnlyWithNothingToFollow)
{
    auto settled = [&] { return watch_is_settled(record()); };
    tick({ 50, 50 });
    EXPECT_TRUE(settled());
    tick({ 200, 200 }); // shown on the content: the idle hide is due
    EXPECT_FALSE(settled());
    tick({ 200, 200 }, false, 1800ms);
    EXPECT_TRUE(settled());
    ASSERT_TRUE(start_pin_content_drag(app, "p"));
    EXPECT_FALSE(settled());
    tick({ 220, 200 }, false); // the drag ended: the controls come back soon
    EXPECT_FALSE(settled());
    tick({ 220, 200 }, false, 120ms);
    tick({ 220, 420 }); // resting on the controls
    EXPECT_TRUE(settled());
    ASSERT_TRUE(set_pin_interaction_state(app, "p", "pan", true, true));
    EXPECT_FALSE(settled());
}

TEST_F(PinWatchTest, InteractionStateBeforeTheFirstTickSendsNoCursor)
{
    ASSERT_TRUE(set_pin_interaction_state(app, "p", "Pan", true, true)); // "Pan" is the default mode
    EXPECT_FALSE(record().pan_anchor);
    ASSERT_TRUE(set_pin_interaction_state(app, "p", "default", false, false));
    EXPECT_TRUE(host.desktop_windows.operations.empty());
}

TEST_F(PinWatchTest, DisablingHidesShownControls)
{
    tick({ 50, 50 });
    tick({ 200, 200 });
    event_texts();
    ASSERT_TRUE(set_pin_controls_enabled(app, "p", false, 0));
    EXPECT_EQ(event_texts(), (std::vector<std::string> { R"(pin:controls-hidden {"pinId":"p","reason":"disabled"})" }));
    ASSERT_TRUE(set_pin_controls_enabled(app, "p", false, 0)); // already hidden: only click-through
    EXPECT_TRUE(event_texts().empty());
    EXPECT_EQ(host.desktop_windows.operations.back(), "ignore pin-controls-p true");
    ASSERT_TRUE(set_pin_controls_enabled(app, "p", true, 0));
    EXPECT_TRUE(record().show_at);
}

TEST_F(PinWatchTest, StoppedWatchEnds)
{
    record().thread_running = true;
    ASSERT_TRUE(stop_pin_controls_monitor(app, "p"));
    EXPECT_FALSE(run_pin_monitor_tick(app, watch, now));
    EXPECT_FALSE(record().thread_running);
    // Commands for a pin without a watch answer and change nothing.
    EXPECT_TRUE(stop_pin_controls_monitor(app, "never started"));
    EXPECT_TRUE(set_pin_controls_enabled(app, "p", false, 0));
    EXPECT_TRUE(set_pin_interaction_state(app, "p", "pan", true, true));
    EXPECT_TRUE(host.events.sent.empty());
}

TEST(PinControlsMonitor, CommandsCheckIdsAndWindows)
{
    FakeHost host;
    App app = app_with_monitor(host);
    EXPECT_EQ(start_pin_controls_monitor(app, "a/b", 0).error(), "Invalid pin id.");
    EXPECT_EQ(set_pin_controls_enabled(app, "", true, 0).error(), "Invalid pin id.");
    EXPECT_EQ(start_pin_content_drag(app, "gone").error(), "Pin window not found.");
    EXPECT_FALSE(pin_controls_shown(app, "gone"));

    // A drag without a watch still hides the controls, focuses the pin, sets its cursor and drags it.
    open_window(host, "pin-q", { 0, 0, 100, 100 });
    ASSERT_TRUE(start_pin_content_drag(app, "q"));
    EXPECT_EQ(host.events.sent.back().name, "pin:controls-hidden");
    EXPECT_EQ(host.windows.operations.back(), "focus pin-q");
    EXPECT_EQ(host.desktop_windows.operations.back(), "drag pin-q");
}

TEST(PinControlsMonitor, SettledWatchesWaitForThePointerAndCommandsWakeThem)
{
    FakeHost host;
    App app = app_with_monitor(host);
    open_window(host, "pin-s", { 100, 100, 400, 300 });
    host.desktop_windows.pointer_state = PointerState { { 900, 900 }, false };
    ASSERT_TRUE(start_pin_controls_monitor(app, "s", 1700));
    for (int i = 0; i < 50 && host.desktop_windows.pointer_waits == 0; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_GT(host.desktop_windows.pointer_waits, 0);
    int const interrupts = host.desktop_windows.pointer_wait_interrupts;
    auto const entry = app.pin_controls_monitor->find("s").value();
    ASSERT_TRUE(set_pin_controls_enabled(app, "s", false, 0));
    ASSERT_TRUE(stop_pin_controls_monitor(app, "s"));
    EXPECT_EQ(host.desktop_windows.pointer_wait_interrupts, interrupts + 2);
    EXPECT_TRUE(watch_ends(*entry));
}

TEST(PinControlsMonitor, StartingTwiceKeepsOneThread)
{
    FakeHost host;
    App app = app_with_monitor(host);
    ASSERT_TRUE(start_pin_controls_monitor(app, "r", 1700));
    auto const entry = app.pin_controls_monitor->find("r").value();
    ASSERT_TRUE(entry->lock.locked([&]() -> Result<void> {
        entry->record.controls_shown = true;
        return {};
    }));
    ASSERT_TRUE(start_pin_controls_monitor(app, "r", 10));
    EXPECT_EQ(app.pin_controls_monitor->find("r").value(), entry);
    EXPECT_FALSE(entry->record.controls_shown);
    ASSERT_TRUE(stop_pin_controls_monitor(app, "r"));
    EXPECT_TRUE(watch_ends(*entry));
}

} // namespace
} // namespace lumvexa
