#include "host/pointer_drag.h"

#include <gtest/gtest.h>

namespace lumvexa::host {
namespace {

TEST(ResizeByEdge, KeepsTheShapeAndTheOppositeSide)
{
    using enum WindowEdge;
    // A 400 × 300 window whose frame starts at (100, 100), within 48 × 36 and 1000 × 800.
    auto const start = [](WindowEdge edge) {
        return EdgeResizeStart { edge, { 100, 100 }, 400, 300, 4.0 / 3, 48, 36, 1000, 800 };
    };
    struct Case {
        WindowEdge edge;
        Point travel;
        EdgeResizeStep expected;
    };
    Case const cases[] = {
        { Right, { 0, 0 }, { { 100, 100 }, 400, 300 } },
        { Right, { 100, 40 }, { { 100, 100 }, 500, 375 } },       // the side sets the width alone
        { Left, { -100, 0 }, { { 0, 100 }, 500, 375 } },          // the right side stays
        { Bottom, { 70, 30 }, { { 100, 100 }, 440, 330 } },       // the height sets the width
        { Top, { 0, -30 }, { { 100, 70 }, 440, 330 } },           // the bottom stays
        { BottomRight, { 100, 10 }, { { 100, 100 }, 500, 375 } }, // the larger of the two
        { TopLeft, { -10, -60 }, { { 20, 40 }, 480, 360 } },      // the bottom-right corner stays
        { TopRight, { 40, -60 }, { { 100, 40 }, 480, 360 } },
        { BottomLeft, { -100, 30 }, { { 0, 100 }, 500, 375 } },
        { Right, { -1000, 0 }, { { 100, 100 }, 48, 36 } },    // no smaller than the minimum
        { Left, { -2000, 0 }, { { -500, 100 }, 1000, 750 } }, // no larger than the maximum
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(enum_text(c.edge)) + " " + std::to_string(c.travel.x) + "," + std::to_string(c.travel.y));
        EXPECT_EQ(resize_by_edge(start(c.edge), c.travel), c.expected);
    }

    // The shape kept is the one given, not one the window's rounded size suggests.
    EdgeResizeStart const strip { Right, { 24, 826 }, 1392, 50, 1392.0 / 50, 48, 2, 1392, 852 };
    EXPECT_EQ(resize_by_edge(strip, { -696, 0 }), (EdgeResizeStep { { 24, 826 }, 696, 25 }));
}

} // namespace
} // namespace lumvexa::host
