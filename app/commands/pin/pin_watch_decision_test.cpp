/*
 * Runs decide_pin_watch_tick once per row of a table and compares what it decides with what the
 * row expects. Each row starts from the same resting record, alters it, and supplies a sight of
 * the pointer and the pin. The effects are compared as a whole, so a row also fails on an effect
 * it did not list; the record that follows is checked only where a row brings its own check. The
 * time is passed in as a fixed point, so nothing sleeps or depends on the real clock.
 */
#include "commands/pin/pin_watch_decision.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace lumvexa {

// GoogleTest finds this by argument-dependent lookup when a comparison of effects fails, so it has
// to stay in the namespace of PinWatchEffects. Inside the unnamed namespace below it would not be
// found.
void PrintTo(PinWatchEffects const& e, std::ostream* out)
{
    // An unset effect prints as "-", which keeps it apart from one set to false: click-through
    // left alone reads "-", click-through turned off reads "0".
    auto const optional = [](auto const& value, auto&& text) { return value ? text(*value) : std::string("-"); };
    // Serves both bool and CursorIcon, so a cursor appears in a failure as the number of its
    // enumerator.
    auto const number = [](auto value) { return std::to_string(int(value)); };
    *out << "{drag ended " << e.window_drag_ended << ", pan ended " << e.image_pan_ended << ", ignore pointer "
         << optional(e.controls_ignore_pointer, number) << ", cursor " << optional(e.cursor, number) << ", pan delta "
         << optional(e.pan_delta, [](Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }) << ", region "
         << optional(e.pointer_region_report, [](PointerRegion r) { return std::string(enum_text(r)); }) << ", place " << e.place_controls
         << ", were shown " << e.controls_were_shown << ", focus " << e.focus_pin << ", hide "
         << optional(e.hide_controls, [](std::string_view reason) { return std::string(reason); }) << ", show " << e.show_controls << "}";
}

namespace {

using namespace std::chrono_literals;

// Differs on purpose from the one second left in the starting record: a renewed deadline is T +
// 1.7 s, an untouched one T + 1 s, and a check can tell them apart.
constexpr auto DELAY = 1700ms;
// An hour past the clock's epoch, so that T differs from the default hide_deadline and T - 1ms is
// an ordinary earlier moment.
MonitorClock::time_point const T = MonitorClock::time_point {} + 1h;

// Spans x 100 to 500 and y 100 to 400; the points below are chosen against these sides.
constexpr Rect PIN { 100, 100, 400, 300 };
constexpr Point ON_CONTENT { 200, 200 };
// Ten to the right of ON_CONTENT, which is where the pan row's delta of 10, 0 comes from.
constexpr Point MOVED_ON_CONTENT { 210, 200 };
// Four in from the left side at x 100, near enough for the press row to count on the edge band.
constexpr Point ON_LEFT_EDGE { 104, 200 };
// Twenty below the pin's bottom side at y 400. The region is given by the row, so no controls
// frame is needed here.
constexpr Point ON_CONTROLS { 200, 420 };
constexpr Point OUTSIDE { 600, 600 };

// What an earlier tick left: the pointer resting on the content of the pin at PIN, its controls
// enabled and hidden, their idle hide a second away.
PinMonitorRecord resting_on_content()
{
    PinMonitorRecord r;
    r.active = true;
    // The same point as most rows' sight, so the tick sees no movement unless a row changes one of
    // the two.
    r.last_cursor = ON_CONTENT;
    r.last_region = PointerRegion::Content;
    // Already the cursor for the content, so a tick that stays there has no cursor to set. Rows
    // that expect one clear or change this field.
    r.last_cursor_icon = CursorIcon::Move;
    // Equal to the default pin of sight(), which is why place_controls stays false unless a row
    // moves, forgets or removes the pin.
    r.last_pin_frame = PIN;
    r.hide_deadline = T + 1s;
    return r;
}

// The region is taken as given, not worked out from the pointer, so a row must pass a pointer and
// a region that agree.
PinWatchSight sight(Point pointer, PointerRegion region, bool left_button_down = false, std::optional<Rect> pin = PIN)
{
    // An edge is sought only on the content, and the test of `pin` comes first because a pin that
    // is gone has no frame to read.
    auto const edge = pin && region == PointerRegion::Content ? pin_edge_at(pointer, *pin) : std::nullopt;
    return { pointer, left_button_down, pin, region, edge };
}

// One row of the table. Effects a row does not name keep their defaults and are compared all the
// same.
struct Case {
    char const* name;
    std::function<void(PinMonitorRecord&)> before; // changes to resting_on_content()
    PinWatchSight seen;
    PinWatchEffects effects;
    // Does nothing by default, so rows that care only about the effects can leave it out.
    std::function<void(PinMonitorRecord const&)> after = [](PinMonitorRecord const&) {};
};

TEST(PinWatchDecision, Ticks)
{
    // Leaves the deadline at T + 1 s, so these controls are not yet due to hide.
    auto const shown = [](PinMonitorRecord& r) { r.controls_shown = true; };
    // As a drag of the pin's content leaves the record.
    auto const window_dragged = [](PinMonitorRecord& r) {
        r.window_dragging = true;
        r.controls_enabled = false;
        // With no cursor remembered, the tick that ends the drag has to set one again, even though
        // the pointer did not move.
        r.last_cursor_icon.reset();
    };
    auto const panning = [](PinMonitorRecord& r) {
        r.interaction_mode = PinInteractionMode::Pan;
        r.can_pan = r.image_panning = true;
        // The pan is measured from here: a pointer at 210, 200 gives 10, 0, and the anchor then
        // moves to that pointer.
        r.pan_anchor = ON_CONTENT;
        r.last_cursor_icon = CursorIcon::Grabbing;
    };
    Case const cases[] = {
        { "a pointer at rest changes nothing", [](PinMonitorRecord&) {}, sight(ON_CONTENT, PointerRegion::Content), {} },
        { "moving on the content shows the controls", [](PinMonitorRecord&) {}, sight(MOVED_ON_CONTENT, PointerRegion::Content),
            { .pointer_region_report = PointerRegion::Content, .focus_pin = true, .show_controls = true },
            [](PinMonitorRecord const& r) {
                EXPECT_TRUE(r.controls_shown);
                // The movement at T renews the deadline to T + 1.7 s in place of the T + 1 s it
                // began with.
                EXPECT_EQ(r.hide_deadline, T + DELAY);
            } },
        { "a watch's first look finds the pointer already resting on the pin: the controls show, the keyboard stays where it was",
            [](PinMonitorRecord& r) {
                // With no earlier pointer there is no movement to speak of, so focus_pin is not
                // expected. The other cleared fields each bring an effect: region report, cursor
                // and placement.
                r.last_cursor.reset();
                r.last_region.reset();
                r.last_cursor_icon.reset();
                r.last_pin_frame.reset();
            },
            sight(ON_CONTENT, PointerRegion::Content),
            { .cursor = CursorIcon::Move, .pointer_region_report = PointerRegion::Content, .place_controls = true, .show_controls = true },
            [](PinMonitorRecord const& r) { EXPECT_TRUE(r.controls_shown); } },
        { "a pointer read again after a failed reading shows the controls and leaves the keyboard",
            [](PinMonitorRecord& r) {
                // Only the pointer and region are lost here; cursor and frame are still known, so
                // neither is set again.
                r.last_cursor.reset();
                r.last_region = PointerRegion::Outside;
            },
            sight(ON_CONTENT, PointerRegion::Content), { .pointer_region_report = PointerRegion::Content, .show_controls = true } },
        { "back from outside, the controls show",
            [](PinMonitorRecord& r) {
                // A known earlier position makes this a real movement, and so the focus is
                // expected, unlike in the row above.
                r.last_cursor = OUTSIDE;
                r.last_region = PointerRegion::Outside;
                r.last_cursor_icon = CursorIcon::Default;
            },
            sight(ON_CONTENT, PointerRegion::Content),
            { .cursor = CursorIcon::Move, .pointer_region_report = PointerRegion::Content, .focus_pin = true, .show_controls = true } },
        { "resting past the delay hides the controls",
            [](PinMonitorRecord& r) {
                r.controls_shown = true;
                r.hide_deadline = T - 1ms;
            },
            sight(ON_CONTENT, PointerRegion::Content), { .controls_were_shown = true, .hide_controls = "idle" },
            [](PinMonitorRecord const& r) { EXPECT_FALSE(r.controls_shown); } },
        { "shown controls whose pause is over are not shown again; resting past the delay hides them",
            [](PinMonitorRecord& r) {
                // A pause that ran out must not bring a second show: the effects are those of the
                // row before.
                r.controls_shown = true;
                r.show_at = T - 1ms;
                r.hide_deadline = T - 1ms;
            },
            sight(ON_CONTENT, PointerRegion::Content), { .controls_were_shown = true, .hide_controls = "idle" } },
        { "resting within the delay keeps them", shown, sight(ON_CONTENT, PointerRegion::Content), { .controls_were_shown = true } },
        { "moving within a suppression's pause waits", [](PinMonitorRecord& r) { r.show_at = T + 50ms; },
            sight(MOVED_ON_CONTENT, PointerRegion::Content), { .pointer_region_report = PointerRegion::Content, .focus_pin = true },
            [](PinMonitorRecord const& r) {
                // Movement renews the hide deadline but does not shorten the pause.
                EXPECT_EQ(r.show_at, T + 50ms);
                EXPECT_EQ(r.hide_deadline, T + DELAY);
            } },
        { "once the pause is over the controls show without movement", [](PinMonitorRecord& r) { r.show_at = T - 1ms; },
            sight(ON_CONTENT, PointerRegion::Content), { .show_controls = true }, [](PinMonitorRecord const& r) { EXPECT_FALSE(r.show_at); } },
        { "leaving hides the controls", shown, sight(OUTSIDE, PointerRegion::Outside),
            { .cursor = CursorIcon::Default, .pointer_region_report = PointerRegion::Outside, .controls_were_shown = true, .hide_controls = "outside" } },
        { "shown controls under the pointer take it", shown, sight(ON_CONTROLS, PointerRegion::Controls),
            { .controls_ignore_pointer = false, .cursor = CursorIcon::Default, .pointer_region_report = PointerRegion::Controls, .controls_were_shown = true },
            [](PinMonitorRecord const& r) {
                EXPECT_TRUE(r.controls_shown);
                // Being over the controls counts as activity, so the deadline is renewed as it is
                // on the content.
                EXPECT_EQ(r.hide_deadline, T + DELAY);
            } },
        { "disabled controls hide",
            [](PinMonitorRecord& r) {
                r.controls_shown = true;
                // The reason is "disabled" although the pointer is on the content and moving.
                r.controls_enabled = false;
            },
            sight(MOVED_ON_CONTENT, PointerRegion::Content),
            { .pointer_region_report = PointerRegion::Content, .controls_were_shown = true, .hide_controls = "disabled" } },
        { "a press on the edge band starts an edge drag and sends the controls away", shown,
            sight(ON_LEFT_EDGE, PointerRegion::Content, true), { .controls_ignore_pointer = true, .controls_were_shown = true, .hide_controls = "outside" },
            [](PinMonitorRecord const& r) {
                // The press takes over the tick: the pointer went from x 200 to 104, yet neither a
                // region report nor the focus is expected.
                EXPECT_TRUE(r.edge_dragging);
                EXPECT_FALSE(r.controls_enabled);
                EXPECT_FALSE(r.controls_shown);
            } },
        { "a release ends a window drag; the controls come back after a pause",
            window_dragged,
            sight(ON_CONTENT, PointerRegion::Content), { .window_drag_ended = true, .cursor = CursorIcon::Move },
            [](PinMonitorRecord const& r) {
                EXPECT_FALSE(r.window_dragging);
                EXPECT_TRUE(r.controls_enabled);
                // With the pause of 100 ms this is T + 100 ms; the tick itself shows nothing.
                EXPECT_EQ(r.show_at, T + SHOW_AFTER_SUPPRESSION);
            } },
        { "a release ends an edge drag within a window drag and keeps the controls away for the tick",
            [](PinMonitorRecord& r) {
                // Both drags end on one release. Unlike the row above, the tick sets no pause and
                // makes the controls click-through.
                r.window_dragging = r.edge_dragging = true;
                r.controls_enabled = false;
            },
            sight(ON_CONTENT, PointerRegion::Content), { .window_drag_ended = true, .controls_ignore_pointer = true },
            [](PinMonitorRecord const& r) {
                EXPECT_FALSE(r.window_dragging || r.edge_dragging);
                EXPECT_TRUE(r.controls_enabled);
                EXPECT_FALSE(r.show_at);
            } },
        { "the page of a pin that is gone hears no end of its drag",
            window_dragged,
            sight(ON_CONTENT, PointerRegion::Outside, false, std::nullopt),
            { .cursor = CursorIcon::Move, .place_controls = true } },
        { "held in pan mode, the image follows the pointer",
            panning,
            sight(MOVED_ON_CONTENT, PointerRegion::Content, true),
            { .pan_delta = Point { 10, 0 }, .pointer_region_report = PointerRegion::Content, .focus_pin = true, .show_controls = true },
            [](PinMonitorRecord const& r) { EXPECT_EQ(r.pan_anchor, MOVED_ON_CONTENT); } },
        { "a release ends the pan",
            panning,
            sight(ON_CONTENT, PointerRegion::Content), { .image_pan_ended = true, .cursor = CursorIcon::Grab },
            [](PinMonitorRecord const& r) {
                EXPECT_FALSE(r.image_panning);
                EXPECT_FALSE(r.pan_anchor);
                // Ending a pan pauses the controls just as ending a window drag does.
                EXPECT_EQ(r.show_at, T + SHOW_AFTER_SUPPRESSION);
            } },
        { "a pin window moved under the resting pointer takes its shown controls along and leaves the keyboard", shown,
            sight(ON_CONTENT, PointerRegion::Content, false, Rect { 120, 100, 400, 300 }),
            { .pointer_region_report = PointerRegion::Content, .place_controls = true, .controls_were_shown = true },
            [](PinMonitorRecord const& r) { EXPECT_EQ(r.last_pin_frame, (Rect { 120, 100, 400, 300 })); } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each row, so no row sees what another changed.
        auto before = resting_on_content();
        c.before(before);
        auto const decision = decide_pin_watch_tick(before, c.seen, T, DELAY);
        EXPECT_EQ(decision.effects, c.effects);
        c.after(decision.record);
    }
}

} // namespace
} // namespace lumvexa
