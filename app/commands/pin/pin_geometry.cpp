/*
 * Works out labels, sizes and positions for pin windows and their controls, and what the pointer
 * is over, from the arguments and the constants below, with no state kept between calls.
 * captured_size turns pixels into points and pin_window_size fits them, for which pin_size_limit
 * can supply the cap. A position from pin_position_on_monitor can be shifted by
 * cascade_pin_position and held on a screen by clamp_pin_position. The results of classify_pointer
 * and pin_edge_at are the inputs of pin_cursor_icon.
 */
#include "commands/pin/pin_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumvexa {

namespace {

constexpr double SCREEN_MARGIN = 24;
constexpr double MIN_PIN_SIDE = 48;
constexpr double CASCADE_STEP = 28;
constexpr uint32_t CASCADE_LENGTH = 6;
constexpr double GAP_BRIDGE = 2;
constexpr double EDGE_BAND = 10;
constexpr auto MIN_HIDE_DELAY = std::chrono::milliseconds(60);
constexpr auto MAX_HIDE_DELAY = std::chrono::hours(24);

Result<std::string> label_with(std::string_view prefix, std::string_view pin_id)
{
    // all_of is true for an empty range, so emptiness needs its own test. The explicit ranges do
    // not depend on the locale and reject the bytes of non-ASCII letters.
    bool const valid = !pin_id.empty() && std::all_of(pin_id.begin(), pin_id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
    if (!valid)
        return error(std::string(INVALID_PIN_ID_TEXT));
    return std::string(prefix) + std::string(pin_id);
}

double round_half_away(double value)
{
    return std::round(value); // std::round rounds halves away from zero
}

Point rounded(Point point)
{
    return { round_half_away(point.x), round_half_away(point.y) };
}

bool contains(Rect const& rect, Point point)
{
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y && point.y <= rect.y + rect.height;
}

Extent scaled_at_least_one(Extent size, double factor)
{
    return { std::max<uint32_t>(1, round_to_u32(size.width * factor)), std::max<uint32_t>(1, round_to_u32(size.height * factor)) };
}

} // namespace

Result<std::string> pin_window_label(std::string_view pin_id)
{
    return label_with(PIN_LABEL_PREFIX, pin_id);
}

Result<std::string> pin_controls_window_label(std::string_view pin_id)
{
    return label_with(PIN_CONTROLS_LABEL_PREFIX, pin_id);
}

bool is_pin_window_label(std::string_view label)
{
    return label.starts_with(PIN_LABEL_PREFIX) && !label.starts_with(PIN_CONTROLS_LABEL_PREFIX);
}

uint32_t round_to_u32(double value)
{
    // NaN fails both this comparison and the upper one below, so it has to be caught by name.
    if (std::isnan(value) || value <= 0)
        return 0;
    double const rounded = round_half_away(value);
    // Converting a double outside the range of uint32_t is undefined, so large values and infinity
    // are cut off before the cast.
    if (rounded >= double(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(rounded);
}

Extent pin_size_limit(std::optional<Monitor> const& primary)
{
    if (!primary)
        return { 4096, 4096 };
    auto side = [](double work_area_side) { return std::max<uint32_t>(uint32_t(MIN_PIN_SIDE), round_to_u32(work_area_side - 2 * SCREEN_MARGIN)); };
    return { side(primary->work_area.width), side(primary->work_area.height) };
}

Extent captured_size(Extent pixels, std::optional<double> source_scale)
{
    Extent const at_least_one { std::max<uint32_t>(1, pixels.width), std::max<uint32_t>(1, pixels.height) };
    // An infinite scale would shrink the image to 1 × 1 and NaN would slip past the <= 1 test, so
    // both count as no scale.
    if (!source_scale || !std::isfinite(*source_scale) || *source_scale <= 1)
        return at_least_one;
    return scaled_at_least_one(at_least_one, 1 / *source_scale);
}

Extent pin_window_size(Extent captured, std::optional<Extent> requested, NaturalSize natural, uint32_t max_edge_setting, Extent limit)
{
    Extent size = captured;
    if (requested) {
        size = *requested;
    } else if (natural == NaturalSize::No) {
        double const edge = max_edge_setting == 0 ? 480 : std::clamp<double>(max_edge_setting, 320, 960);
        // The inner 1.0 avoids dividing by zero for an empty capture; the outer one keeps small
        // images at their own size. 8000 × 2000 with edge 480 gives 0.06, so 480 × 120.
        double const ratio = std::min(1.0, edge / std::max({ double(captured.width), double(captured.height), 1.0 }));
        size = scaled_at_least_one(captured, ratio);
    }
    // The next step divides by the longer side, so a requested 0 × 0 becomes 1 × 1 first and is
    // then scaled to 48 × 48.
    size = { std::max<uint32_t>(1, size.width), std::max<uint32_t>(1, size.height) };
    if (double const longer = std::max(size.width, size.height); longer < MIN_PIN_SIDE)
        size = scaled_at_least_one(size, MIN_PIN_SIDE / longer);
    // The cap comes last and so wins over the 48-point minimum. It can change the ratio: 2000 × 50
    // under 1392 × 827 becomes 1392 × 50.
    return { std::min(size.width, limit.width), std::min(size.height, limit.height) };
}

Extent pin_minimum_content_size(Extent content)
{
    double const longer = std::max({ double(content.width), double(content.height), 1.0 });
    return scaled_at_least_one(content, MIN_PIN_SIDE / longer);
}

std::optional<Point> pin_position_on_monitor(std::optional<Monitor> const& primary, Extent size, PinPosition position)
{
    if (!primary)
        return std::nullopt;
    Rect const area = primary->work_area;
    double const left = area.x + SCREEN_MARGIN;
    // A window too wide for the area falls back to the left position and overflows to the right:
    // 400 - 480 - 24 is negative, so the offset is 24.
    double const right = area.x + std::max(area.width - size.width - SCREEN_MARGIN, SCREEN_MARGIN);
    double const top = area.y + SCREEN_MARGIN;
    double const bottom = area.y + std::max(area.height - size.height - SCREEN_MARGIN, SCREEN_MARGIN);
    switch (position) {
    case PinPosition::TopLeft:
        return rounded({ left, top });
    case PinPosition::TopRight:
        return rounded({ right, top });
    case PinPosition::BottomLeft:
        return rounded({ left, bottom });
    case PinPosition::BottomRight:
        return rounded({ right, bottom });
    case PinPosition::Center:
        break;
    }
    return rounded({ area.x + std::max((area.width - size.width) / 2, 0.0), area.y + std::max((area.height - size.height) / 2, 0.0) });
}

Point clamp_pin_position(std::span<Monitor const> monitors, std::optional<Monitor> const& primary, Extent size, Point point)
{
    auto const holder = std::find_if(monitors.begin(), monitors.end(), [&](Monitor const& monitor) { return contains(monitor.work_area, point); });
    std::optional<Monitor> const chosen = holder != monitors.end() ? std::optional(*holder) : primary;
    if (!chosen)
        return rounded(point);
    Rect const area = chosen->work_area;
    // std::clamp requires an upper bound that is not below the lower one; the max with 0 ensures
    // that for an oversized window, which then sits at the area's left and top.
    return rounded({
        std::clamp(point.x, area.x, area.x + std::max(area.width - size.width, 0.0)),
        std::clamp(point.y, area.y, area.y + std::max(area.height - size.height, 0.0)),
    });
}

Point cascade_pin_position(Point position, uint32_t cascade_index)
{
    double const offset = double(cascade_index % CASCADE_LENGTH) * CASCADE_STEP;
    return { position.x + offset, position.y + offset };
}

double controls_width(ControlsMode mode)
{
    switch (mode) {
    case ControlsMode::Full:
        return 386;
    case ControlsMode::Compact:
        return 254;
    case ControlsMode::Minimal:
        break;
    }
    return 56;
}

std::optional<Monitor> choose_placement_monitor(std::span<Monitor const> monitors, std::optional<Monitor> const& primary, Rect pin)
{
    // Must come first: front() and the dereferenced min_element below need at least one monitor.
    if (monitors.empty())
        return primary;
    // Each axis is floored at 0 before multiplying; for a pin apart on both axes, two negative
    // lengths would otherwise give a positive area.
    auto overlap = [&](Rect const& s) {
        double const width = std::max(0.0, std::min(pin.x + pin.width, s.x + s.width) - std::max(pin.x, s.x));
        double const height = std::max(0.0, std::min(pin.y + pin.height, s.y + s.height) - std::max(pin.y, s.y));
        return width * height;
    };
    Monitor const* best = &monitors.front();
    double best_overlap = overlap(best->frame);
    for (auto const& monitor : monitors.subspan(1)) {
        if (double const area = overlap(monitor.frame); area > best_overlap) {
            best = &monitor;
            best_overlap = area;
        }
    }
    if (best_overlap > 0)
        return *best;

    Point const centre { pin.x + pin.width * 0.5, pin.y + pin.height * 0.5 };
    // Squared distance from the pin's centre to the nearest point of the frame, 0 inside it.
    // Squares sort like the distances themselves, so no root is needed.
    auto distance = [&](Rect const& s) {
        double const dx = std::clamp(centre.x, s.x, s.x + std::max(s.width, 0.0)) - centre.x;
        double const dy = std::clamp(centre.y, s.y, s.y + std::max(s.height, 0.0)) - centre.y;
        return dx * dx + dy * dy;
    };
    return *std::min_element(monitors.begin(), monitors.end(), [&](Monitor const& a, Monitor const& b) { return distance(a.frame) < distance(b.frame); });
}

Point overlay_inside_position(Rect pin, Rect bounds, double width, double height)
{
    double const x = std::clamp(pin.x + (pin.width - width) * 0.5, bounds.x, bounds.x + std::max(bounds.width - width, 0.0));
    // For a pin at y 20, 1050 high, with controls 44 high: 20 + 1050 - 44 - 10 = 1016. In a pin
    // too short for that, the controls start at its top.
    double const y = std::clamp(pin.y + std::max(pin.height - height - CONTROLS_INSIDE_MARGIN, 0.0), bounds.y, bounds.y + std::max(bounds.height - height, 0.0));
    return { x, y };
}

ControlsPosition place_controls(Rect pin, Rect bounds, double width, double height)
{
    double const x = std::clamp(pin.x + (pin.width - width) * 0.5, bounds.x, bounds.x + std::max(bounds.width - width, 0.0));
    // An exact fit counts: in bounds 1080 high, 736 + 300 + 44 = 1080 stays below, while a pin at
    // 737 goes above.
    if (pin.y + pin.height + height <= bounds.y + bounds.height)
        return { PinControlsPlacement::BelowExternal, { x, pin.y + pin.height } };
    if (pin.y - height >= bounds.y)
        return { PinControlsPlacement::AboveExternal, { x, pin.y - height } };
    return { PinControlsPlacement::OverlayInside, overlay_inside_position(pin, bounds, width, height) };
}

std::chrono::milliseconds content_hide_delay(uint64_t requested_ms)
{
    // Capped while still unsigned: the count of milliseconds is signed, so a huge request
    // converted first could turn negative and end up as the 60 ms minimum.
    auto const capped = std::min<uint64_t>(requested_ms, std::chrono::milliseconds(MAX_HIDE_DELAY).count());
    return std::max(std::chrono::milliseconds(capped), MIN_HIDE_DELAY);
}

PinInteractionMode pin_interaction_mode(std::string_view text)
{
    if (text == "pan")
        return PinInteractionMode::Pan;
    if (text == "inspect")
        return PinInteractionMode::Inspect;
    return PinInteractionMode::Default;
}

PointerRegion classify_pointer(Point pointer, Rect pin, std::optional<Rect> controls)
{
    // Tested before the pin because overlaid controls lie on top of its content.
    if (controls) {
        Rect const& c = *controls;
        if (contains(c, pointer))
            return PointerRegion::Controls;
        if (c.width > 0 && pointer.x >= c.x && pointer.x <= c.x + c.width) {
            // The thin gap between the pin and controls that sit against it belongs to the controls.
            std::optional<std::pair<double, double>> band;
            if (std::abs(c.y - (pin.y + pin.height)) <= GAP_BRIDGE)
                band = { pin.y + pin.height, std::max(c.y, pin.y + pin.height) };
            else if (std::abs(c.y + c.height - pin.y) <= GAP_BRIDGE)
                band = { std::min(c.y + c.height, pin.y), pin.y };
            // Widened by 2 on both sides, the band reaches into the pin: with the pin's bottom at
            // 200 and controls at 201 it covers 198 to 203, so the pin's last 2 points there count
            // as Controls.
            if (band && pointer.y >= band->first - GAP_BRIDGE && pointer.y <= band->second + GAP_BRIDGE)
                return PointerRegion::Controls;
        }
    }
    return contains(pin, pointer) ? PointerRegion::Content : PointerRegion::Outside;
}

std::optional<WindowEdge> pin_edge_at(Point pointer, Rect pin)
{
    if (!contains(pin, pointer))
        return std::nullopt;
    // The cap of a third keeps the middle of a small pin free: a width of 24 gives a band of 8, so
    // x strictly between 8 and 16 is on neither side.
    double const band = std::min({ EDGE_BAND, pin.width / 3, pin.height / 3 });
    bool const left = pointer.x <= pin.x + band;
    bool const right = !left && pointer.x >= pin.x + pin.width - band;
    bool const top = pointer.y <= pin.y + band;
    bool const bottom = !top && pointer.y >= pin.y + pin.height - band;
    // Corners are decided in the top and bottom branches, so these go before the plain sides;
    // otherwise a corner would report just Left or Right.
    if (top)
        return left ? WindowEdge::TopLeft : right ? WindowEdge::TopRight
                                                  : WindowEdge::Top;
    if (bottom)
        return left ? WindowEdge::BottomLeft : right ? WindowEdge::BottomRight
                                                     : WindowEdge::Bottom;
    if (left)
        return WindowEdge::Left;
    if (right)
        return WindowEdge::Right;
    return std::nullopt;
}

CursorIcon pin_cursor_icon(CursorInputs inputs, PointerRegion region, std::optional<WindowEdge> edge)
{
    if (inputs.window_dragging)
        return CursorIcon::Move;
    // pin_edge_at knows nothing of the controls and can report an edge beneath them; this test
    // keeps a resize cursor from showing there.
    if (region != PointerRegion::Content)
        return CursorIcon::Default;
    if (edge) {
        switch (*edge) {
        case WindowEdge::Top:
        case WindowEdge::Bottom:
            return CursorIcon::ResizeVertical;
        case WindowEdge::Left:
        case WindowEdge::Right:
            return CursorIcon::ResizeHorizontal;
        case WindowEdge::TopLeft:
        case WindowEdge::BottomRight:
            return CursorIcon::ResizeFalling;
        case WindowEdge::TopRight:
        case WindowEdge::BottomLeft:
            return CursorIcon::ResizeRising;
        }
    }
    switch (inputs.mode) {
    case PinInteractionMode::Default:
        return CursorIcon::Move;
    case PinInteractionMode::Pan:
        return inputs.image_panning ? CursorIcon::Grabbing : CursorIcon::Grab;
    case PinInteractionMode::Inspect:
        break;
    }
    return CursorIcon::Crosshair;
}

} // namespace lumvexa
