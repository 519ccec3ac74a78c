/*
 * Checks the pin window rules against worked numbers, chiefly at their boundaries: exact fits,
 * shared monitor edges, oversized windows, empty sizes and values out of range. The larger tests
 * are tables of inputs and expected results, run in a loop with EXPECT, so one failing row does
 * not hide the next. The tests share no state beyond the constant-free helper below and can run in
 * any order.
 */
#include "commands/pin/pin_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumvexa {
namespace {

using namespace std::chrono_literals;

// Gives the frame and the work area the same rectangle, so one set of numbers serves both the
// functions that read the work area and choose_placement_monitor, which reads the frame.
Monitor monitor(Rect work_area)
{
    return { work_area, work_area };
}

TEST(PinGeometry, LabelsAcceptLettersDigitsAndHyphens)
{
    EXPECT_EQ(pin_window_label("1765000000000000000-42").value(), "pin-1765000000000000000-42");
    EXPECT_EQ(pin_controls_window_label("lq3x-ab12cd").value(), "pin-controls-lq3x-ab12cd");
    // One id for each way to fail: empty, a punctuation mark outside the allowed set, a path
    // separator, a space and a non-ASCII letter. Both label functions must refuse them alike.
    for (auto const* id : { "", "a_b", "a/b", "a b", "é" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(pin_window_label(id).error(), "Invalid pin id.");
        EXPECT_EQ(pin_controls_window_label(id).error(), "Invalid pin id.");
    }
}

TEST(PinGeometry, WindowSize)
{
    // Larger than every result expected with it, so the cap has no effect in those rows.
    Extent const no_limit { 4096, 4096 };
    struct Case {
        Extent captured;
        std::optional<Extent> requested;
        NaturalSize natural;
        uint32_t max_edge;
        Extent limit;
        Extent expected;
    };
    // The first four rows show the edge setting: 480 and 0 both scale by 480 / 8000 = 0.06, 100 is
    // raised to 320 (0.04) and 5000 lowered to 960 (0.12). In the 8000 × 1 row the height 0.06
    // rounds to 0 and is lifted to 1. The last row starts from a requested 0 × 0, which becomes 1
    // × 1 and then 48 × 48.
    Case const cases[] = {
        { { 8000, 2000 }, {}, NaturalSize::No, 480, no_limit, { 480, 120 } },
        { { 8000, 2000 }, {}, NaturalSize::No, 0, no_limit, { 480, 120 } },
        { { 8000, 2000 }, {}, NaturalSize::No, 100, no_limit, { 320, 80 } },
        { { 8000, 2000 }, {}, NaturalSize::No, 5000, no_limit, { 960, 240 } },
        { { 4000, 3000 }, {}, NaturalSize::No, 480, no_limit, { 480, 360 } },
        { { 300, 200 }, {}, NaturalSize::No, 480, no_limit, { 300, 200 } }, // never enlarged
        { { 20, 10 }, {}, NaturalSize::No, 480, no_limit, { 48, 24 } },     // the longer side at least 48
        { { 1, 1 }, {}, NaturalSize::No, 480, no_limit, { 48, 48 } },
        { { 8000, 1 }, {}, NaturalSize::No, 480, no_limit, { 480, 1 } },
        { { 8000, 2000 }, Extent { 2000, 50 }, NaturalSize::No, 480, { 1392, 827 }, { 1392, 50 } }, // each side clamped alone
        { { 800, 600 }, {}, NaturalSize::Yes, 480, no_limit, { 800, 600 } },
        { { 800, 600 }, Extent { 0, 0 }, NaturalSize::Yes, 480, no_limit, { 48, 48 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.captured.width << "x" << c.captured.height << " edge " << c.max_edge);
        EXPECT_EQ(pin_window_size(c.captured, c.requested, c.natural, c.max_edge, c.limit), c.expected);
    }
}

TEST(PinGeometry, LimitsAndScales)
{
    // The parentheses are needed: the preprocessor would take the comma inside the braces as a
    // separator between macro arguments.
    EXPECT_EQ(pin_size_limit(std::nullopt), (Extent { 4096, 4096 }));
    EXPECT_EQ(pin_size_limit(monitor({ 0, 25, 1440, 875 })), (Extent { 1392, 827 }));
    // 60 - 48 leaves 12 and 30 - 48 is negative; both sides are raised to 48.
    EXPECT_EQ(pin_size_limit(monitor({ 0, 0, 60, 30 })), (Extent { 48, 48 }));

    EXPECT_EQ(captured_size({ 1600, 1200 }, 2.0), (Extent { 800, 600 }));
    EXPECT_EQ(captured_size({ 3, 1 }, 2.0), (Extent { 2, 1 })); // 1.5 rounds away from zero; at least 1
    // Scales that must leave the pixels as they are: below 1, exactly 1, and the two that are not
    // finite.
    for (double const scale : { 0.5, 1.0, std::numeric_limits<double>::infinity(), std::nan("") })
        EXPECT_EQ(captured_size({ 1600, 1200 }, scale), (Extent { 1600, 1200 })) << scale;
    EXPECT_EQ(captured_size({ 0, 0 }, std::nullopt), (Extent { 1, 1 }));

    EXPECT_EQ(pin_minimum_content_size({ 20, 10 }), (Extent { 48, 24 }));
    // The factor is 48 / 480 = 0.1 here, a reduction, while the line before enlarges by 2.4.
    EXPECT_EQ(pin_minimum_content_size({ 480, 120 }), (Extent { 48, 12 }));
    EXPECT_EQ(pin_minimum_content_size({ 1000, 1 }), (Extent { 48, 1 }));
    EXPECT_EQ(round_to_u32(1e20), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(round_to_u32(-3), 0u);
}

TEST(PinGeometry, PositionWords)
{
    auto const primary = monitor({ 0, 25, 1440, 875 });
    Extent const size { 480, 360 };
    struct Case {
        PinPosition position;
        Point expected;
    };
    // The area starts at y 25, so the top is 25 + 24 = 49 and the bottom 25 + 875 - 360 - 24 =
    // 516. The right is 1440 - 480 - 24 = 936, and the centre's y is 25 + 257.5 before rounding.
    Case const cases[] = {
        { PinPosition::TopLeft, { 24, 49 } },
        { PinPosition::TopRight, { 936, 49 } },
        { PinPosition::BottomLeft, { 24, 516 } },
        { PinPosition::BottomRight, { 936, 516 } },
        { PinPosition::Center, { 480, 283 } }, // 257.5 rounds up
    };
    for (auto const& c : cases)
        EXPECT_EQ(pin_position_on_monitor(primary, size, c.position), c.expected) << enum_text(c.position);

    // A window wider than the work area keeps the margin on the right edge and 0 in the centre.
    EXPECT_EQ(pin_position_on_monitor(monitor({ 0, 0, 400, 300 }), size, PinPosition::BottomRight), (Point { 24, 24 }));
    EXPECT_EQ(pin_position_on_monitor(monitor({ 0, 0, 400, 300 }), size, PinPosition::Center), (Point { 0, 0 }));
    EXPECT_EQ(pin_position_on_monitor(std::nullopt, size, PinPosition::Center), std::nullopt);
}

TEST(PinGeometry, CascadeAndClamp)
{
    // The second monitor is lower than the first, so the clamped y tells which one was used: 1080
    // - 360 = 720 or 1024 - 360 = 664.
    std::vector<Monitor> const monitors { monitor({ 0, 0, 1920, 1080 }), monitor({ 1920, 0, 1280, 1024 }) };
    Extent const size { 480, 360 };
    // 7 mod 6 is 1, one step of 28. Index 6 starts over at no offset, and 5 is the farthest step,
    // 5 × 28 = 140.
    EXPECT_EQ(cascade_pin_position({ 100, 100 }, 7), (Point { 128, 128 }));
    EXPECT_EQ(cascade_pin_position({ 100, 100 }, 6), (Point { 100, 100 }));
    EXPECT_EQ(cascade_pin_position({ 100, 100 }, 5), (Point { 240, 240 }));

    struct Case {
        Point point;
        Point expected;
    };
    Case const cases[] = {
        { { 100.4, 200.5 }, { 100, 201 } }, // inside: only rounded
        { { 1700, 900 }, { 1440, 720 } },   // kept inside the first monitor
        { { 2000, 900 }, { 2000, 664 } },   // the second monitor holds the point
        { { 1920, 0 }, { 1440, 0 } },       // shared edge: the first listed wins
        { { 99999, -5000 }, { 1440, 0 } },  // on no monitor: the primary one
    };
    for (auto const& c : cases)
        EXPECT_EQ(clamp_pin_position(monitors, monitors.front(), size, c.point), c.expected) << c.point.x << "," << c.point.y;
    EXPECT_EQ(clamp_pin_position({}, std::nullopt, size, { 99999.6, -5 }), (Point { 100000, -5 }));
    // Larger than the work area: against its left and top edges.
    EXPECT_EQ(clamp_pin_position(monitors, monitors.front(), { 4000, 4000 }, { 500, 500 }), (Point { 0, 0 }));
}

TEST(PinGeometry, ControlsPlacement)
{
    Rect const work { 0, 0, 1920, 1080 };
    struct Case {
        char const* name;
        Rect pin;
        double width;
        PinControlsPlacement placement;
        Point top_left;
    };
    // Centring gives 760 + (400 - 386) / 2 = 767. The pins at 736 and 737 stand on either side of
    // the exact fit, 736 + 300 + 44 = 1080. The "inside" pin has no room below (1114) or above
    // (-24). The narrow pins centre at -43 and 1707 and are moved to 0 and 1920 - 386 = 1534.
    Case const cases[] = {
        { "below, centred", { 760, 360, 400, 300 }, 386, PinControlsPlacement::BelowExternal, { 767, 660 } },
        { "exactly fits below", { 760, 736, 400, 300 }, 386, PinControlsPlacement::BelowExternal, { 767, 1036 } },
        { "above", { 760, 737, 400, 300 }, 386, PinControlsPlacement::AboveExternal, { 767, 693 } },
        { "inside", { 760, 20, 400, 1050 }, 386, PinControlsPlacement::OverlayInside, { 767, 1016 } },
        { "narrow pin, centred on it", { 100, 100, 100, 100 }, 386, PinControlsPlacement::BelowExternal, { 0, 200 } },
        { "kept inside the right edge", { 1850, 100, 100, 100 }, 386, PinControlsPlacement::BelowExternal, { 1534, 200 } },
        { "minimal", { 760, 360, 400, 300 }, 56, PinControlsPlacement::BelowExternal, { 932, 660 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const placed = place_controls(c.pin, work, c.width, CONTROLS_HEIGHT);
        EXPECT_EQ(placed.placement, c.placement);
        EXPECT_EQ(placed.top_left, c.top_left);
    }
    // Wider than the bounds: starts at their left edge.
    EXPECT_EQ(place_controls({ 0, 0, 50, 50 }, { 10, 0, 100, 1000 }, 386, 44).top_left, (Point { 10, 50 }));
    // The table above passes 386 and 56 as plain numbers; these checks tie them to what
    // controls_width returns.
    EXPECT_EQ(controls_width(ControlsMode::Full), 386);
    EXPECT_EQ(controls_width(ControlsMode::Compact), 254);
    EXPECT_EQ(controls_width(ControlsMode::Minimal), 56);
}

TEST(PinGeometry, PlacementMonitor)
{
    std::vector<Monitor> const two { monitor({ 0, 0, 1000, 1000 }), monitor({ 1000, 0, 1000, 1000 }) };
    // The left edge of the frame identifies the monitor. Dereferencing is valid because a list
    // that is not empty always yields a monitor.
    auto chosen = [&](Rect pin) { return choose_placement_monitor(two, two.front(), pin)->frame.x; };
    EXPECT_EQ(chosen({ 900, 0, 300, 100 }), 1000);  // the larger overlap
    EXPECT_EQ(chosen({ 900, 0, 200, 100 }), 0);     // equal overlaps: the first listed
    EXPECT_EQ(chosen({ 3000, 0, 100, 100 }), 1000); // outside every monitor: the nearest
    // The centre is (1000, 2050), on the line where the monitors meet and 1050 below both.
    EXPECT_EQ(chosen({ 950, 2000, 100, 100 }), 0);  // equally near: the first listed
    // With an empty list the result must be the primary passed in, here the one at 1000 although
    // the pin lies at 0.
    EXPECT_EQ(choose_placement_monitor({}, two.back(), { 0, 0, 1, 1 })->frame.x, 1000);
    EXPECT_EQ(choose_placement_monitor({}, std::nullopt, { 0, 0, 1, 1 }), std::nullopt);
}

TEST(PinGeometry, HideDelay)
{
    EXPECT_EQ(content_hide_delay(0), 60ms);
    EXPECT_EQ(content_hide_delay(60), 60ms);
    EXPECT_EQ(content_hide_delay(61), 61ms);
    EXPECT_EQ(content_hide_delay(1700), 1700ms);
    // Guards the order of capping and conversion: the largest request must end at a day, not wrap
    // to a negative delay and then the minimum.
    EXPECT_EQ(content_hide_delay(std::numeric_limits<uint64_t>::max()), std::chrono::hours(24));
}

TEST(PinGeometry, PointerRegions)
{
    Rect const pin { 100, 100, 200, 100 };
    Rect const below { 107, 201, 186, 44 }; // a 1-pixel gap under the pin
    Rect const far_below { 107, 203, 186, 44 };
    struct Case {
        Point pointer;
        std::optional<Rect> controls;
        PointerRegion expected;
    };
    // The pin covers 100 to 300 by 100 to 200. With `below`, the bridge spans x 107 to 293 and y
    // 198 to 203, so x 103 misses it and y 150 stays content. With `far_below`, 203 - 200 = 3
    // exceeds the 2 points allowed, so there is no bridge.
    Case const cases[] = {
        { { 300, 200 }, {}, PointerRegion::Content }, // right and bottom edges count
        { { 301, 200 }, {}, PointerRegion::Outside },
        { { 150, 200.5 }, below, PointerRegion::Controls },  // in the 1-pixel gap
        { { 150, 202 }, far_below, PointerRegion::Outside }, // a 3-pixel gap is not bridged
        { { 150, 220 }, below, PointerRegion::Controls },
        { { 103, 200.5 }, below, PointerRegion::Outside }, // beside the controls' span
        { { 150, 150 }, below, PointerRegion::Content },
        { { 150, 99 }, Rect { 107, 55, 186, 44 }, PointerRegion::Controls }, // bridge above
    };
    for (auto const& c : cases)
        EXPECT_EQ(classify_pointer(c.pointer, pin, c.controls), c.expected) << c.pointer.x << "," << c.pointer.y;

    using enum WindowEdge;
    Rect const thin { 0, 0, 24, 90 }; // band 8
    struct Edge {
        Point pointer;
        Rect pin;
        std::optional<WindowEdge> expected;
    };
    // On `thin`, x 16 is exactly where the right band begins (24 - 8) and still counts. On `pin`
    // the band is the full 10 points: the top one ends at y 110, between the rows at 109 and 111,
    // and the right one begins at x 290.
    Edge const edges[] = {
        { { 5, 45 }, thin, Left },
        { { 16, 45 }, thin, Right },
        { { 12, 45 }, thin, std::nullopt },
        { { 25, 45 }, thin, std::nullopt }, // off the pin
        { { 0, 0 }, thin, TopLeft },
        { { 24, 90 }, thin, BottomRight },
        { { 150, 109 }, pin, Top },
        { { 150, 111 }, pin, std::nullopt },
        { { 299, 195 }, pin, BottomRight },
        { { 105, 195 }, pin, BottomLeft },
        { { 295, 150 }, pin, Right },
        { { 295, 105 }, pin, TopRight },
    };
    for (auto const& e : edges)
        EXPECT_EQ(pin_edge_at(e.pointer, e.pin), e.expected) << e.pointer.x << "," << e.pointer.y;
}

TEST(PinGeometry, Cursors)
{
    using enum PinInteractionMode;
    struct Case {
        CursorInputs inputs;
        PointerRegion region;
        CursorIcon expected;
    };
    // The first row drags with the pointer off the pin and still expects Move. The row over the
    // controls expects Default even while the image is being panned.
    Case const cases[] = {
        { { true, Inspect, false }, PointerRegion::Outside, CursorIcon::Move },
        { { false, Default, false }, PointerRegion::Content, CursorIcon::Move },
        { { false, Pan, false }, PointerRegion::Content, CursorIcon::Grab },
        { { false, Pan, true }, PointerRegion::Content, CursorIcon::Grabbing },
        { { false, Inspect, false }, PointerRegion::Content, CursorIcon::Crosshair },
        { { false, Pan, true }, PointerRegion::Controls, CursorIcon::Default },
        { { false, Default, false }, PointerRegion::Outside, CursorIcon::Default },
    };
    for (auto const& c : cases)
        EXPECT_EQ(pin_cursor_icon(c.inputs, c.region), c.expected);
    // On the edge band every mode shows the cursor of the resize there; a drag keeps its own.
    EXPECT_EQ(pin_cursor_icon({ false, Pan, false }, PointerRegion::Content, WindowEdge::Left), CursorIcon::ResizeHorizontal);
    EXPECT_EQ(pin_cursor_icon({ false, Default, false }, PointerRegion::Content, WindowEdge::Bottom), CursorIcon::ResizeVertical);
    EXPECT_EQ(pin_cursor_icon({ false, Inspect, false }, PointerRegion::Content, WindowEdge::TopLeft), CursorIcon::ResizeFalling);
    EXPECT_EQ(pin_cursor_icon({ false, Default, false }, PointerRegion::Content, WindowEdge::BottomLeft), CursorIcon::ResizeRising);
    // Same edge as in the first of these checks, but the drag is tested before the edge.
    EXPECT_EQ(pin_cursor_icon({ true, Default, false }, PointerRegion::Content, WindowEdge::Left), CursorIcon::Move);
    EXPECT_EQ(pin_interaction_mode("pan"), Pan);
    EXPECT_EQ(pin_interaction_mode("inspect"), Inspect);
    // The match is case-sensitive, and "default" has no branch of its own: it takes the same path
    // as unknown text.
    EXPECT_EQ(pin_interaction_mode("Pan"), Default);
    EXPECT_EQ(pin_interaction_mode("default"), Default);
}

} // namespace
} // namespace lumvexa
