/*
 * Opens a pin window for an image file or the clipboard's image and runs the controls window that
 * goes with it. Opening settles the source file, reads its header, works out size and place,
 * writes the session, opens the window and then queues the building of the controls. Building,
 * resizing and showing the controls all pass through place_pin_controls, which moves them and
 * announces where they sit. The code keeps no state of its own: windows are found by labels made
 * from the pin id, and because a window may close between two steps, delayed work looks for it
 * again.
 */
#include "commands/pin/pin_windows.h"

#include "command_interface/app.h"
#include "command_interface/desktop_windows.h"
#include "command_interface/events.h"
#include "command_interface/main_thread.h"
#include "command_interface/window_control.h"
#include "commands/pin/pasteboard_image.h"
#include "commands/pin/pin_session.h"
#include "commands/state/app_state.h"
#include "core/path_text.h"
#include "file_access/path_problem.h"
#include "image_core/decoded_image.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace lumvexa {

namespace {

using namespace std::chrono_literals;

constexpr auto CONTROLS_BUILD_DELAY = 150ms;
constexpr auto CONTROLS_CORRECTION_DELAY = 80ms;
constexpr auto MAIN_WINDOW_FOCUS_PAUSE = 650ms;
// Allowed difference on each side when two frames are compared: 102 still matches 100, 102.5 does
// not.
constexpr double FRAME_TOLERANCE = 2;

DesktopWindows& desktop(App& app)
{
    // The pointer is followed without a check, so desktop_windows has to be set before anything
    // here is called.
    return *app.desktop_windows;
}

// Only the type of `unit` matters, not its value. A clock set before 1970 gives 0, since a
// negative count would turn into a huge unsigned number.
uint64_t since_epoch(auto unit)
{
    auto const elapsed = std::chrono::system_clock::now().time_since_epoch();
    return elapsed.count() < 0 ? 0 : uint64_t(std::chrono::duration_cast<decltype(unit)>(elapsed).count());
}

// The id is made of letters, digits and "-" only, but the address must stay well-formed whatever
// an id holds.
std::string encode_query_value(std::string_view value)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    // Read as unsigned because a negative char is not valid for isalnum and would index HEX before
    // its start. A space, 0x20, becomes "%20": the high four bits pick the 2, the low four the 0.
    for (unsigned char const c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 15];
        }
    }
    return encoded;
}

// The copy of the clipboard made for one pin, removed again unless the pin's window opened.
struct ClipboardCopy {
    // Empty means there is nothing to remove, either from the start or because the file was handed
    // over.
    std::string path;

    explicit ClipboardCopy(std::string copy)
        : path(std::move(copy))
    {
    }
    // Not copyable: a copy would delete the file while the other still counted on it.
    ClipboardCopy(ClipboardCopy const&) = delete;
    ClipboardCopy& operator=(ClipboardCopy const&) = delete;
    ~ClipboardCopy()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// Answers the file to pin. A named image wins over the clipboard; an empty optional means there is
// nothing to pin, which is not a failure.
Result<std::optional<std::string>> pin_source_path(App& app, DirectPinRequest const& pin)
{
    if (pin.image)
        return std::optional(*pin.image);
    if (!pin.clipboard)
        return std::optional<std::string> {};
    auto image = TRY(read_clipboard_image_rgba(app.clipboard));
    if (!image)
        return std::optional<std::string> {};
    // The clipboard's pixels go to a file because the rest of the opening, and the session, work
    // from a path.
    return std::optional(TRY(save_clipboard_image(image->width, image->height, std::move(image->pixels))));
}

// The image file a pin shows, its header read; refused with the reason a pin request answers.
Result<image_core::ImageSource> open_pin_image(std::string const& path)
{
    // The path is judged before the file is examined, so a bad path gets its own reason and not a
    // header failure.
    if (auto problem = image_path_problem(path))
        return error(std::move(*problem));
    auto examined = image_core::examine_image_file(path);
    if (auto const* failure = std::get_if<image_core::ImageFailure>(&examined))
        return error(path + ": " + failure->text());
    return std::get<image_core::ImageSource>(std::move(examined));
}

// The user's resizing keeps the shape the pin opened with (its size rule's size, which a requested
// size may make other than the image's), down to a longer side of 48 points; the window's size
// itself is never changed here.
Result<void> configure_pin_native_window(App& app, std::string const& label, std::optional<Extent> opened)
{
    desktop(app).set_window_ignores_pointer(label, false);
    // Without a known size, or with a zero side, there is no shape to keep; the window stays
    // freely resizable and this counts as success.
    if (!opened || opened->width == 0 || opened->height == 0)
        return {};
    auto const minimum = pin_minimum_content_size(*opened);
    return desktop(app).set_window_aspect(label, opened->width, opened->height, minimum.width, minimum.height);
}

// The event goes to all windows, so it names its pin: the id is the label with the prefix cut off.
// A label without the prefix belongs to no pin's controls and is passed over.
void emit_controls_placement(App& app, std::string const& controls_label, PinControlsPlacement placement)
{
    if (!controls_label.starts_with(PIN_CONTROLS_LABEL_PREFIX))
        return;
    app.events->emit_all("pin:controls-placement-changed",
        Json { { "pinId", controls_label.substr(PIN_CONTROLS_LABEL_PREFIX.size()) }, { "placement", enum_text(placement) } });
}

bool within_tolerance(Rect const& a, Rect const& b)
{
    return std::abs(a.x - b.x) <= FRAME_TOLERANCE && std::abs(a.y - b.y) <= FRAME_TOLERANCE
        && std::abs(a.width - b.width) <= FRAME_TOLERANCE && std::abs(a.height - b.height) <= FRAME_TOLERANCE;
}

// True when `c` lies within `b` grown by the tolerance on every side. For bounds from x 0 to 1000,
// controls may reach from -2 to 1002.
bool inside_widened(Rect const& c, Rect const& b)
{
    return c.x >= b.x - FRAME_TOLERANCE && c.y >= b.y - FRAME_TOLERANCE && c.x + c.width <= b.x + b.width + FRAME_TOLERANCE
        && c.y + c.height <= b.y + b.height + FRAME_TOLERANCE;
}

// A desktop that pushed freshly shown controls partly off the work area gets them put inside the pin.
void correct_controls_position(App& app, std::string const& pin_label, std::string const& controls_label, PinControlsLayout const& layout)
{
    // Runs some time after the show, so both windows may have closed, hidden or moved meanwhile;
    // each check below drops the correction in such a case.
    auto& windows = desktop(app);
    if (!app.windows->window_exists(pin_label) || !app.windows->is_window_visible(controls_label))
        return;
    auto const pin = windows.window_frame(pin_label);
    // A pin that has moved since the placement no longer matches the layout, whose bounds may be
    // those of another monitor.
    if (!pin || !within_tolerance(*pin, layout.pin))
        return;
    auto const controls = windows.window_frame(controls_label);
    if (!controls || inside_widened(*controls, layout.bounds))
        return;
    // A desktop that reports no size yet falls back on the size measured when the controls were
    // placed.
    double const width = controls->width > 0 ? controls->width : layout.width;
    double const height = controls->height > 0 ? controls->height : layout.height;
    if (!windows.move_window(controls_label, overlay_inside_position(*pin, layout.bounds, width, height)))
        return;
    emit_controls_placement(app, controls_label, PinControlsPlacement::OverlayInside);
}

// Runs delayed, so the pin may already be closed; that is answered as an error before any window
// is made.
Result<void> build_pin_controls_window(App& app, std::string const& pin_id, ControlsMode mode, bool always_on_top)
{
    auto const pin_label = TRY(pin_window_label(pin_id));
    auto const controls_label = TRY(pin_controls_window_label(pin_id));
    if (!app.windows->window_exists(pin_label))
        return error("Pin content window is unavailable.");
    auto& windows = desktop(app);
    windows.destroy_window(controls_label); // a pin has at most one controls window
    double const width = controls_width(mode);
    // Opened hidden at 0, 0 with no focus, since its real place is worked out only below. Equal
    // minimum and maximum fix its size to the mode's.
    TRY(windows.open_tool_window(ToolWindowSpec {
        .label = controls_label,
        .url = "?view=pin-controls&id=" + encode_query_value(pin_id),
        .title = "Lumvexa Pin Controls",
        .width = width,
        .height = CONTROLS_HEIGHT,
        .position = Point { 0, 0 },
        .min_width = width,
        .min_height = CONTROLS_HEIGHT,
        .max_width = width,
        .max_height = CONTROLS_HEIGHT,
        .resizable = false,
        .visible = false,
        .keep_above = always_on_top,
        .focused = false,
        .focusable = false,
        .transparent = true,
        .owner = pin_label,
    }));
    windows.set_window_ignores_pointer(controls_label, true);
    // Passing false for controls_shown keeps the new window hidden and click-through while it gets
    // its place.
    TRY(resize_pin_controls_window(app, pin_label, controls_label, mode, false));
    // The pin may have closed during the steps above, and then there is no page to tell.
    if (app.windows->window_exists(pin_label))
        app.events->emit_all("pin:controls-created", Json { { "pinId", pin_id } });
    return {};
}

} // namespace

// Shares open_pin_image with the opening of a pin, so path and header are refused with the same
// text. The search for damage comes after, as it needs a source whose header was read.
Result<void> check_pin_image(std::string const& path)
{
    auto image = TRY(open_pin_image(path));
    if (auto const damage = image_core::find_damage(image))
        return error(path + ": " + damage->text());
    return {};
}

Result<std::optional<std::string>> open_direct_pin_window(App& app, DirectPinRequest const& pin, DirectPinPlacement const& placement)
{
    auto const source = TRY(pin_source_path(app, pin));
    if (!source)
        return std::optional<std::string> {};
    std::string const& path = *source;
    // Holds a path only for a clipboard pin; for a named image it stays empty, so the user's own
    // file is not deleted. Every early return below removes the clipboard's copy.
    ClipboardCopy clipboard_copy { pin.image ? std::string() : path };

    // The header gives the size; the pixels are decoded by what shows them.
    auto const image = TRY(open_pin_image(path));

    auto& windows = desktop(app);
    auto const primary = windows.primary_monitor();
    Extent const pixels { image.upright_width(), image.upright_height() };
    Extent const captured = captured_size(pixels, placement.source_scale);
    Extent const limit = pin_size_limit(primary);
    // The window's size may differ from the image's: the request, the natural-size choice, the
    // stored longest edge and the monitor's limit all go into it.
    Extent const size = pin_window_size(captured, pin.size, placement.natural_size, read_app_state_file().pin_max_edge, limit);

    // Nanoseconds since the epoch, a "-" and the process id, for example
    // "1700000000000000000-4242". The process id keeps two processes apart that open a pin at the
    // same instant.
    std::string const pin_id = std::to_string(since_epoch(std::chrono::nanoseconds {})) + "-" + std::to_string(::getpid());
    PinSession const session {
        .pin_id = pin_id,
        .snapshot_path = path,
        .source_kind = "single",
        .source_title = std::string(path_file_name(path).value_or(path)),
        .initial_width = size.width,
        .initial_height = size.height,
        .captured_css_width = captured.width,
        .captured_css_height = captured.height,
        .snapshot_pixel_width = pixels.width,
        .snapshot_pixel_height = pixels.height,
        .initial_opacity = pin.opacity,
        .always_on_top = pin.always_on_top,
        .focus = pin.focus,
        .created_at = since_epoch(std::chrono::milliseconds {}),
    };
    // Written before the window opens, because the page's address carries only the id and the rest
    // is looked up in the session by that id.
    TRY(write_pin_session(session));

    std::optional<Point> position;
    // An explicit position wins over the named one and is not cascaded, only clamped to the
    // monitors.
    if (placement.explicit_position) {
        position = clamp_pin_position(windows.monitors(), primary, size, *placement.explicit_position);
    } else if ((position = pin_position_on_monitor(primary, size, pin.position)) && placement.cascade_index) {
        // The condition above stores the named position even when there is no cascade index; only
        // when both exist is it shifted, then clamped again because the shift may carry it off the
        // monitor.
        position = clamp_pin_position(windows.monitors(), primary, size, cascade_pin_position(*position, *placement.cascade_index));
    }

    auto const label = TRY(pin_window_label(pin_id));
    TRY(windows.open_tool_window(ToolWindowSpec {
        .label = label,
        .url = "?view=pin&id=" + encode_query_value(pin_id),
        .title = "Lumvexa Pin",
        .width = double(size.width),
        .height = double(size.height),
        .position = position,
        .max_width = double(limit.width),
        .max_height = double(limit.height),
        .keep_above = pin.always_on_top,
        .focused = pin.focus,
    }));
    // Must come before the steps below: should one of them fail, the window is already open and
    // still needs its image.
    clipboard_copy.path.clear(); // the pin's session owns it now
    TRY(configure_pin_native_window(app, label, size));
    TRY(windows.set_window_opacity(label, std::clamp(pin.opacity, 0.0, 1.0)));
    if (pin.focus)
        app.windows->focus_window(label);
    // Only queued here. A later failure to build the controls is logged and does not change the
    // answer, which is the pin id.
    schedule_pin_controls_window(app, pin_id, ControlsMode::Full, pin.always_on_top);
    return std::optional(pin_id);
}

// Called with an id alone, so the opening size comes from the session. If there is no session the
// window still takes the pointer but gets no fixed shape; a failed read is passed on as an error.
Result<void> configure_pin_content_window(App& app, std::string_view pin_id)
{
    auto const label = TRY(pin_window_label(pin_id));
    if (!app.windows->window_exists(label))
        return error("Pin window not found.");
    auto const session = TRY(read_pin_session(pin_id));
    std::optional<Extent> opened;
    if (session)
        opened = Extent { session->initial_width, session->initial_height };
    return configure_pin_native_window(app, label, opened);
}

Result<void> set_pin_window_opacity(App& app, std::string_view pin_id, double opacity)
{
    auto const label = TRY(pin_window_label(pin_id));
    if (!app.windows->window_exists(label))
        return error("Pin window not found.");
    // NaN compares false with both bounds, so clamp would hand it through; it is turned into 0
    // first.
    return desktop(app).set_window_opacity(label, std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0));
}

void prepare_pin_window_close(App& app)
{
    std::string const main(MAIN_WINDOW_LABEL);
    // A main window that is missing or hidden is left alone, and no task is queued to restore it.
    if (!app.windows->window_exists(main) || !app.windows->is_window_visible(main))
        return;
    desktop(app).set_window_focusable(main, false);
    // The label is copied into the task but `app` is held by reference, so the App has to outlive
    // the pause.
    app.main_thread->post_after(MAIN_WINDOW_FOCUS_PAUSE, [&app, main] { desktop(app).set_window_focusable(main, true); });
}

void schedule_pin_controls_window(App& app, std::string pin_id, ControlsMode mode, bool always_on_top)
{
    // The id is captured by value because the caller's string is gone when the task runs; `app` is
    // a reference and must still exist then.
    app.main_thread->post_after(CONTROLS_BUILD_DELAY, [&app, pin_id, mode, always_on_top] {
        if (auto built = build_pin_controls_window(app, pin_id, mode, always_on_top); !built)
            std::fprintf(stderr, "Failed to create pin controls window %s: %s\n", pin_id.c_str(), built.error().c_str());
    });
}

Result<void> resize_pin_controls_window(App& app, std::string const& pin_label, std::string const& controls_label, ControlsMode mode, bool controls_shown)
{
    if (!app.windows->window_exists(controls_label))
        return error("Pin controls window not found.");
    auto& windows = desktop(app);
    double const width = controls_width(mode);
    // The limits come before the size: minimum and maximum still equal the old mode's width, and a
    // new width would lie outside them.
    windows.set_window_size_limits(controls_label, width, CONTROLS_HEIGHT, width, CONTROLS_HEIGHT);
    TRY(windows.resize_window(controls_label, width, CONTROLS_HEIGHT));
    // The result is dropped on purpose of the signature: controls that could not be placed still
    // have their new size, and that counts as success.
    place_pin_controls(app, pin_label, controls_label, controls_shown);
    return {};
}

std::optional<PinControlsLayout> place_pin_controls(App& app, std::string const& pin_label, std::string const& controls_label, bool controls_shown)
{
    auto& windows = desktop(app);
    auto const pin = windows.window_frame(pin_label);
    // The controls are asked for only when the pin has a frame, since there is nothing to place
    // them beside otherwise.
    auto const controls = pin ? windows.window_frame(controls_label) : std::nullopt;
    if (!pin || !controls)
        return std::nullopt;
    auto const monitor = choose_placement_monitor(windows.monitors(), windows.primary_monitor(), *pin);
    // With no monitor to choose, the pin's own frame serves as the area the controls must fit.
    Rect const bounds = monitor ? monitor->work_area : *pin;
    auto const place = place_controls(*pin, bounds, controls->width, controls->height);
    auto const moved = windows.move_window(controls_label, place.top_left);
    // Done whether or not the move succeeded, so controls meant to be hidden do not stay visible
    // after a failed move.
    if (!controls_shown) {
        windows.set_window_ignores_pointer(controls_label, true);
        app.windows->hide_window(controls_label);
    }
    // A failed move announces nothing, because the page would otherwise hear of a placement the
    // window does not have.
    if (!moved)
        return std::nullopt;
    emit_controls_placement(app, controls_label, place.placement);
    return PinControlsLayout { *pin, bounds, controls->width, controls->height };
}

bool show_pin_controls(App& app, std::string const& pin_label, std::string const& controls_label)
{
    // An empty layout does not stop the show; it only means there is nothing to check the place
    // against later.
    auto const layout = place_pin_controls(app, pin_label, controls_label, true);
    if (!app.windows->window_exists(controls_label))
        return false;
    // Has to be read before show_window, after which the window would no longer count as hidden.
    bool const was_hidden = !app.windows->is_window_visible(controls_label);
    // Shown controls start out click-through; the pointer watch turns this off once the pointer is
    // over them.
    desktop(app).set_window_ignores_pointer(controls_label, true);
    app.windows->show_window(controls_label);
    // Controls that were already visible are not checked again, so repeated shows do not queue up
    // corrections. The layout is copied into the task, as the local one ends here.
    if (was_hidden && layout) {
        app.main_thread->post_after(CONTROLS_CORRECTION_DELAY, [&app, pin_label, controls_label, layout = *layout] {
            correct_controls_position(app, pin_label, controls_label, layout);
        });
    }
    return true;
}

// The two windows are handled apart: the pin page is told the reason even when no controls window
// exists, and the controls are hidden even when the pin is gone.
void hide_pin_controls(App& app, std::string const& pin_id, std::string const& pin_label, std::string const& controls_label, std::string_view reason)
{
    if (app.windows->window_exists(controls_label)) {
        desktop(app).set_window_ignores_pointer(controls_label, true);
        app.windows->hide_window(controls_label);
    }
    if (app.windows->window_exists(pin_label))
        app.events->emit_all("pin:controls-hidden", Json { { "pinId", pin_id }, { "reason", reason } });
}

} // namespace lumvexa
