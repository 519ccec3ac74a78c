/*
 * Turns newly copied images into pin windows from a background thread. After each wake,
 * watch_pasteboard_once compares the clipboard's change number with the last one observed, reads
 * the image, skips it if it was pinned recently, saves it to disk and has the main thread open the
 * window. Controller fields are touched only in short locked steps with the slow work between
 * them, so settings can change midway through a look. Success and failure both end in a status
 * that is stored first and then announced.
 */
#include "commands/clipboard_auto_pin/pasteboard_watcher.h"

#include "command_interface/app.h"
#include "command_interface/clipboard_service.h"
#include "command_interface/main_thread.h"
#include "commands/clipboard_auto_pin/auto_pin_menus.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"
#include "commands/pin/pasteboard_image.h"
#include "core/detached_thread.h"
#include "core/siphash.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>

namespace lumvexa {

namespace {

constexpr std::chrono::milliseconds POLL_INTERVAL { 300 };

uint64_t now_ms()
{
    auto const elapsed = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned number.
    return elapsed.count() < 0 ? 0 : uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool holds(Monitor const& monitor, Point point)
{
    auto const& f = monitor.frame;
    // Both edges count as inside, so a point on the border shared by two monitors lies in both,
    // and monitor_under picks the one listed first.
    return f.x <= point.x && point.x <= f.x + f.width && f.y <= point.y && point.y <= f.y + f.height;
}

std::optional<Monitor> monitor_under(std::span<Monitor const> monitors, Point point)
{
    for (auto const& monitor : monitors) {
        if (holds(monitor, point))
            return monitor;
    }
    return std::nullopt;
}

// The main thread opens the pin; the watcher waits for its answer.
Result<void> open_pin_on_main(App& app, DirectPinRequest request, DirectPinPlacement placement)
{
    if (!app.main_thread)
        return error(std::string("Failed to dispatch pin window creation: no main thread"));
    auto answer = std::make_shared<std::promise<Result<std::optional<std::string>>>>();
    auto opened = answer->get_future();
    // The work owns the request and placement but refers to `app`, which must outlive it.
    app.main_thread->post([&app, answer, request = std::move(request), placement = std::move(placement)] {
        answer->set_value(open_direct_pin_window(app, request, placement));
    });
    try {
        // Blocks until the window was tried. A failure is passed to the caller; the optional text
        // of a success is not used.
        TRY(opened.get());
    } catch (std::future_error const&) {
        return error(std::string("Pin window creation did not return."));
    }
    return {};
}

// Records why the copied picture was not pinned; `reason` is the picture's own, when it has one.
void record_failure(App& app, ClipboardAutoPinController& controller, std::string text, std::optional<image_core::ImageFailure> reason = {})
{
    // The notice must be made before `text` is moved into the fields below. Announcing waits until
    // the lock is released.
    notify_while_main_hidden(app, auto_pin_failure_notice(reason, text, current_interface_language()));
    auto const status = controller.locked([&](auto& fields) {
        fields.error = std::move(text);
        return auto_pin_status_snapshot(fields);
    });
    emit_auto_pin_status(app, status);
}

} // namespace

std::string pasteboard_change_key(uint64_t change, RgbaImage const& image)
{
    // Change 7 holding a 2 × 1 image of 8 bytes gives "7:image:2:1:8".
    return std::to_string(change) + ":image:" + std::to_string(image.width) + ":" + std::to_string(image.height) + ":"
        + std::to_string(image.pixels.size());
}

std::string pasteboard_content_key(RgbaImage const& image)
{
    SipHash13 hash(0, 0);
    // Hashing the size keeps images with equal bytes but another shape apart, such as 2 × 8 and 4
    // × 4.
    hash.update_u32_le(image.width);
    hash.update_u32_le(image.height);
    hash.update_u64_le(image.pixels.size());
    hash.update(image.pixels);
    // 16 digits and the closing null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.finish()));
    return text;
}

void remember_recent_key(std::deque<std::string>& keys, std::string const& key)
{
    // A key already held keeps its place, so it ages from when it was first added, not from its
    // last use.
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
        return;
    keys.push_back(key);
    while (keys.size() > RECENT_KEYS_LIMIT)
        keys.pop_front();
}

AutoPinPlacement auto_pin_placement(AutoPinPosition position, std::optional<Point> pointer, std::span<Monitor const> monitors,
    std::optional<Monitor> const& primary, uint32_t width, uint32_t height, uint32_t sequence)
{
    std::optional<Monitor> display = pointer ? monitor_under(monitors, *pointer) : std::nullopt;
    if (!display)
        display = primary;

    AutoPinPlacement placed;
    placed.placement.natural_size = NaturalSize::Yes;
    if (display && display->scale > 1.0)
        placed.placement.source_scale = display->scale;
    if (position == AutoPinPosition::Auto) {
        // With the pointer at (1000, 800) and a 400 × 200 image at scale 2, the pin takes 200 ×
        // 100 points and starts at (800, 700). The scale check prevents a division by zero.
        if (pointer && display && display->scale > 0)
            placed.placement.explicit_position = Point { pointer->x - width / display->scale, pointer->y - height / display->scale };
    } else {
        // Relies on PinPosition numbering the five placements in the same order. Auto never gets
        // here; without a pointer or monitor it keeps the default bottom-right.
        placed.position = static_cast<PinPosition>(position);
    }
    // Pins placed at the pointer do not cascade.
    if (!placed.placement.explicit_position)
        placed.placement.cascade_index = sequence;
    return placed;
}

ClipboardAutoPinStatus reset_pasteboard_baseline(App& app, ClipboardAutoPinController& controller)
{
    // Without a clipboard the baseline is 0. The recent keys are kept, so an image pinned shortly
    // before is still skipped when copied again.
    uint64_t const change = app.clipboard ? app.clipboard->change_count() : 0;
    return controller.locked([&](auto& fields) {
        fields.last_observed_change_id = change;
        fields.last_processed_change_id = change;
        fields.error.reset();
        return auto_pin_status_snapshot(fields);
    });
}

Result<void> spawn_pasteboard_watcher(App& app, ClipboardAutoPinController& controller)
{
    // Test and set happen under one lock, so two callers at once cannot both start a thread.
    bool const started = controller.locked([](auto& fields) { return std::exchange(fields.watcher_started, true); });
    if (started)
        return {};
    // The thread's own share keeps the controller alive, provided `controller` is the one
    // registered in `app`. The loop has no exit, so `app` must last as long as the thread.
    auto const shared = app.clipboard_auto_pin;
    auto watch = [&app, shared, &controller] {
        uint64_t seen = 0;
        for (;;) {
            // Caught inside the loop, so one failed look does not end the thread; an exception
            // leaving it would end the program.
            try {
                if (app.clipboard)
                    seen = app.clipboard->wait_for_change(seen, POLL_INTERVAL);
                else
                    std::this_thread::sleep_for(POLL_INTERVAL);
                watch_pasteboard_once(app, controller, PASTEBOARD_SETTLE);
            } catch (std::exception const& failure) {
                std::fprintf(stderr, "Clipboard watcher: %s\n", failure.what());
            }
        }
    };
    if (auto thread = start_detached_thread("clipboard watcher", std::move(watch)); !thread) {
        controller.locked([](auto& fields) { fields.watcher_started = false; });
        return error("Failed to start the clipboard watcher: " + thread.error());
    }
    return {};
}

void watch_pasteboard_once(App& app, ClipboardAutoPinController& controller, std::chrono::milliseconds settle)
{
    // While auto-pin is off or paused the observed number stays put, so a copy made meanwhile
    // counts as new on resuming unless the baseline is reset.
    auto const [listening, observed] = controller.locked([](auto const& fields) {
        return std::pair(fields.enabled && !fields.paused, fields.last_observed_change_id);
    });
    if (!listening || !app.clipboard)
        return;
    uint64_t const change = app.clipboard->change_count();
    // An absent number equals no change, so the first look of a fresh controller takes whatever
    // the clipboard holds.
    if (observed == change)
        return;
    // Noted before the image is read, so a failing change is not tried again at every wake. The
    // processed number moves only after a pin opens.
    controller.locked([&](auto& fields) { fields.last_observed_change_id = change; });

    // A change without an image is passed over for good.
    auto const offered = app.clipboard->offers_image();
    // A failed query ends as quietly as a change without an image, with no error recorded.
    if (!offered || !*offered)
        return;
    // Read before the settling pause, so the pin appears where the pointer was around the time of
    // the copy, not where it has moved since.
    std::optional<Point> pointer;
    if (app.desktop_windows) {
        if (auto const state = app.desktop_windows->pointer())
            pointer = state->position;
    }
    std::this_thread::sleep_for(settle);

    auto taken = take_clipboard_image(app.clipboard);
    if (auto* failure = std::get_if<ClipboardImageFailure>(&taken))
        return record_failure(app, controller, std::move(failure->text), failure->reason);
    auto& read = std::get<std::optional<RgbaImage>>(taken);
    // The image can be gone by the time it is read; that is not recorded as a failure.
    if (!read)
        return;
    RgbaImage image = std::move(*read);
    auto const change_key = pasteboard_change_key(change, image);
    auto const content_key = pasteboard_content_key(image);
    // The content key also covers a change during the pause: if change 8 arrives while 7 settles,
    // its image may be pinned under 7, and the look for 8 then finds the same content and stops.
    bool const pinned_before = controller.locked([&](auto const& fields) {
        auto const holds_key = [](auto const& keys, auto const& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
        return holds_key(fields.recent_change_keys, change_key) || holds_key(fields.recent_content_keys, content_key);
    });
    if (pinned_before)
        return;

    // The pixels are moved away in the next step, so both keys had to be computed before it.
    uint32_t const width = image.width, height = image.height;
    auto const saved = save_clipboard_image(width, height, std::move(image.pixels));
    if (!saved)
        return record_failure(app, controller, saved.error());
    // The position is read only now, so a setting changed during the pause still applies. The
    // sequence number is used up even if the window fails to open.
    auto const [sequence, position] = controller.locked([](auto& fields) { return std::pair(fields.pin_sequence++, fields.position); });

    std::vector<Monitor> monitors;
    std::optional<Monitor> primary;
    if (app.desktop_windows) {
        monitors = app.desktop_windows->monitors();
        primary = app.desktop_windows->primary_monitor();
    }
    auto placed = auto_pin_placement(position, pointer, monitors, primary, width, height, sequence);
    DirectPinRequest const request {
        .image = *saved,
        .opacity = 1.0,
        .always_on_top = true,
        .position = placed.position,
        .focus = false,
    };
    if (auto opened = open_pin_on_main(app, request, std::move(placed.placement)); !opened) {
        ::unlink(saved->c_str()); // no pin shows it
        return record_failure(app, controller, opened.error());
    }

    // One locked step, so no reader sees the new pin time beside an old error. Keys are remembered
    // only after a pin opened, which lets a failed image be pinned when copied again.
    auto const status = controller.locked([&](auto& fields) {
        remember_recent_key(fields.recent_change_keys, change_key);
        remember_recent_key(fields.recent_content_keys, content_key);
        fields.last_processed_change_id = change;
        fields.last_pinned_at = now_ms();
        fields.error.reset();
        return auto_pin_status_snapshot(fields);
    });
    emit_auto_pin_status(app, status);
}

} // namespace lumvexa
