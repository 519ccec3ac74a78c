/*
 * Tests the clipboard watcher from key derivation up to the pin windows it opens, with a fake host
 * in place of the desktop. The plain tests check pure functions for keys and placement. The
 * fixture ones put an image or a failure on the fake clipboard, run one pass of the watcher on the
 * test's own thread, and read the outcome from the opened windows, the controller's status, the
 * sent events and the notifications. Later steps in a test build on the change ids and recent keys
 * that earlier ones left behind.
 */
#include "commands/clipboard_auto_pin/pasteboard_watcher.h"

#include "command_interface/app.h"
#include "commands/clipboard_auto_pin/auto_pin_operations.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumvexa {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;
using testing::ScopedEnv;
using testing::TempDir;

// Fills all four channels with `shade`, alpha included. Images of one size therefore differ in
// content exactly when their shades do.
RgbaImage solid(uint32_t width, uint32_t height, uint8_t shade)
{
    return RgbaImage { width, height, std::vector<uint8_t>(size_t(width) * height * 4, shade) };
}

TEST(PasteboardKeys, ChangeAndContentKeys)
{
    // The change key holds the change id, width, height and byte count (2 × 1 × 4 = 8), but
    // nothing of the pixel values.
    RgbaImage const image { 2, 1, { 0, 1, 2, 3, 4, 5, 6, 7 } };
    EXPECT_EQ(pasteboard_change_key(42, image), "42:image:2:1:8");
    // SipHash-1-3 with zero keys over 02000000 01000000 0800000000000000 and the pixels, from an
    // independent implementation.
    EXPECT_EQ(pasteboard_content_key(image), "38190a95f3aa4d20");
    EXPECT_EQ(pasteboard_content_key(solid(1, 1, 0)).size(), 16u);
    // Both images hold the same eight bytes, so the keys differ only because the dimensions are
    // hashed too.
    EXPECT_NE(pasteboard_content_key(solid(2, 1, 9)), pasteboard_content_key(solid(1, 2, 9)));
}

TEST(PasteboardKeys, RecentKeysKeepTheLast16WithoutRepeats)
{
    std::deque<std::string> keys;
    for (int i = 0; i < 20; ++i)
        remember_recent_key(keys, std::to_string(i));
    // After 0 to 19 the list holds 4 to 19. Repeating "10" neither adds nor moves it: a move to
    // the back would make "10" the last key.
    remember_recent_key(keys, "10");
    ASSERT_EQ(keys.size(), 16u);
    EXPECT_EQ(keys.front(), "4");
    EXPECT_EQ(keys.back(), "19");
}

TEST(AutoPinPlacement, PointerMonitorsAndCascade)
{
    Monitor const retina { { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 }, 2 };
    Monitor const plain { { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 }, 1 };
    std::vector<Monitor> const both { retina, plain };
    // The first four fields are inputs, the last four the expected result. Each row expects either
    // an explicit position or a cascade index, and an empty optional means the value must be
    // absent.
    struct Case {
        AutoPinPosition position;
        std::optional<Point> pointer;
        std::vector<Monitor> monitors;
        std::optional<Monitor> primary;
        PinPosition word;
        std::optional<Point> explicit_position;
        std::optional<uint32_t> cascade;
        std::optional<double> scale;
    };
    // For the 400 × 300 image, scale 2 gives 200 × 150 points, so the pointer at (900, 600) puts
    // the origin at (700, 450). At scale 1 the full size is subtracted, and no source scale is
    // reported.
    Case const cases[] = {
        // The lower right corner at the pointer, the image's pixels in the monitor's points.
        { AutoPinPosition::Auto, Point { 900, 600 }, both, retina, PinPosition::BottomRight, Point { 700, 450 }, {}, 2.0 },
        { AutoPinPosition::Auto, Point { 2000, 500 }, both, retina, PinPosition::BottomRight, Point { 1600, 200 }, {}, {} },
        // No monitor under the pointer: the primary one's scale.
        { AutoPinPosition::Auto, Point { -50, -50 }, both, retina, PinPosition::BottomRight, Point { -250, -200 }, {}, 2.0 },
        // Without any monitor, or without the pointer, placed by word and cascaded.
        { AutoPinPosition::Auto, Point { 10, 10 }, {}, {}, PinPosition::BottomRight, {}, 5, {} },
        { AutoPinPosition::Auto, {}, both, plain, PinPosition::BottomRight, {}, 5, {} },
        { AutoPinPosition::TopLeft, Point { 900, 600 }, both, retina, PinPosition::TopLeft, {}, 5, 2.0 },
        { AutoPinPosition::Center, Point { 2000, 500 }, both, retina, PinPosition::Center, {}, 5, {} },
    };
    for (auto const& c : cases) {
        auto const placed = auto_pin_placement(c.position, c.pointer, c.monitors, c.primary, 400, 300, 5);
        EXPECT_EQ(placed.position, c.word);
        EXPECT_EQ(placed.placement.explicit_position, c.explicit_position);
        EXPECT_EQ(placed.placement.cascade_index, c.cascade);
        EXPECT_EQ(placed.placement.source_scale, c.scale);
        EXPECT_EQ(placed.placement.natural_size, NaturalSize::Yes);
    }
}

// Member order matters: the directories exist before the environment entries that name them, and
// `app`, which points into `host`, is destroyed first.
struct WatcherTest : ::testing::Test {
    TempDir cache;
    TempDir data;
    ScopedEnv cache_env { "LUMVEXA_CACHE_DIR", cache.path().string() };
    ScopedEnv data_env { "XDG_DATA_HOME", data.path().string() };
    FakeHost host;
    App app;
    std::shared_ptr<ClipboardAutoPinController> controller = std::make_shared<ClipboardAutoPinController>();

    void SetUp() override
    {
        host.attach(app);
        app.clipboard_auto_pin = controller;
        host.desktop_windows.pointer_state = PointerState { { 900, 600 } };
        AppState state;
        state.clipboard_auto_pin_enabled = true;
        state.accepted_legal_revision = "2026-07-01";
        // The settings go to disk as well as to the start call; the notification test later reads
        // this file back to change the language.
        ASSERT_TRUE(write_app_state_file(state));
        // Set before the start call, since the tests step the watcher themselves through look().
        controller->locked([](auto& fields) { fields.watcher_started = true; });
        start_clipboard_auto_pin(app, state);
    }

    void TearDown() override
    {
        // Each pin's controls window is built a moment after the pin.
        host.main_thread.run_delayed();
        EXPECT_EQ(host.events.count("pin:controls-created"), pins());
    }

    // Copies `image` (nothing: text) and lets the watcher look; answers the pins it opened.
    size_t copy(std::optional<RgbaImage> image)
    {
        host.clipboard.copy(image ? std::optional<ClipboardImageData>(*image) : std::nullopt);
        return look();
    }

    // Counts the difference over one pass, so pins from earlier steps do not matter.
    size_t look()
    {
        auto const before = pins();
        watch_pasteboard_once(app, *controller, 0ms);
        return pins() - before;
    }

    size_t pins() { return host.desktop_windows.count_opened("?view=pin&"); }
};

TEST_F(WatcherTest, PinsEachNewImageOnce)
{
    // Same size, different shade: only the pixels tell the two apart.
    auto const a = solid(80, 60, 10), b = solid(80, 60, 20);
    EXPECT_EQ(copy(a), 1u);
    // The reference is used only until the next copy, which may add to the list. The expected
    // origin is 900 - 80 = 820 and 600 - 60 = 540.
    auto const& spec = host.desktop_windows.opened.front();
    // At the pointer: its lower right corner there, the pin keeps the image's own size.
    EXPECT_EQ(spec.position, (Point { 820, 540 }));
    EXPECT_EQ(spec.width, 80);
    EXPECT_FALSE(spec.focused);
    auto const status = read_auto_pin_status(*controller);
    EXPECT_EQ(status.last_processed_change_id, host.clipboard.changes);
    EXPECT_TRUE(status.last_pinned_at);

    EXPECT_EQ(look(), 0u) << "no change, nothing new";
    // This copy has a new change id, so it is the content key that stops a second pin.
    EXPECT_EQ(copy(a), 0u) << "the same pixels again";
    host.events.sent.clear();
    EXPECT_EQ(copy(std::nullopt), 0u) << "text";
    EXPECT_TRUE(host.events.sent.empty());
    // Text counts as observed even though nothing is pinned or announced.
    EXPECT_EQ(read_auto_pin_status(*controller).last_observed_change_id, host.clipboard.changes);
    EXPECT_EQ(copy(b), 1u);

    ASSERT_TRUE(set_auto_pin_paused(app, *controller, true));
    EXPECT_EQ(copy(solid(40, 30, 30)), 0u);
    ASSERT_TRUE(set_auto_pin_paused(app, *controller, false));
    EXPECT_EQ(look(), 0u) << "the change made while paused is the baseline";
    EXPECT_EQ(copy(solid(40, 30, 40)), 1u);
}

TEST_F(WatcherTest, AnImageLeavesTheRecentListAfter16Others)
{
    ASSERT_TRUE(set_auto_pin_position(app, *controller, "top-left"));
    EXPECT_EQ(copy(solid(8, 8, 0)), 1u);
    // With shade 0 that makes 17 distinct images, one more than the recent list holds, so shade 0
    // drops out and pins again.
    for (uint8_t shade = 1; shade <= 16; ++shade)
        EXPECT_EQ(copy(solid(8, 8, shade)), 1u);
    EXPECT_EQ(copy(solid(8, 8, 0)), 1u);
    // Placed by word, cascaded by the sequence of all auto pins.
    EXPECT_EQ(host.desktop_windows.opened[0].position, (Point { 24, 24 }));
    // One cascade step is 28 in both directions: 24 + 28 = 52.
    EXPECT_EQ(host.desktop_windows.opened[1].position, (Point { 52, 52 }));
}

TEST_F(WatcherTest, FailuresAreRecordedAndTheImageIsTriedAgain)
{
    auto const image = solid(20, 20, 5);
    // Without a main thread the image is read but its window cannot be created.
    app.main_thread = nullptr;
    EXPECT_EQ(copy(image), 0u);
    auto const failed = read_auto_pin_status(*controller);
    EXPECT_EQ(failed.error, "Failed to dispatch pin window creation: no main thread");
    EXPECT_FALSE(failed.last_pinned_at);
    EXPECT_EQ(host.events.sent.back().payload["error"], "Failed to dispatch pin window creation: no main thread");

    app.main_thread = &host.main_thread;
    // Pins only because the failed attempt did not leave the image among the recent keys.
    EXPECT_EQ(copy(image), 1u);
    EXPECT_FALSE(read_auto_pin_status(*controller).error);

    // The answer is set directly here, so the change id has to be raised by hand for the watcher
    // to look.
    host.clipboard.changes++;
    host.clipboard.image_offered = true;
    host.clipboard.answer = std::optional<ClipboardImageData>(std::string("not an image"));
    EXPECT_EQ(look(), 0u);
    EXPECT_TRUE(read_auto_pin_status(*controller).error->starts_with("Failed to decode clipboard image"));

    // The pixel buffer is empty: the dimensions alone make the error, with no huge allocation.
    EXPECT_EQ(copy(RgbaImage { 16001, 16000, {} }), 0u);
    EXPECT_TRUE(read_auto_pin_status(*controller).error);
}

TEST_F(WatcherTest, FailuresAreToldByANotificationWhileTheMainWindowIsHidden)
{
    host.windows.visible["main"] = true;
    // 16001 × 16000 is 256,016,000 pixels, just over the limit. The later copies use other widths
    // so that each is a different image.
    EXPECT_EQ(copy(RgbaImage { 16001, 16000, {} }), 0u);
    EXPECT_TRUE(host.desktop.notifications.empty());
    host.windows.visible["main"] = false;
    EXPECT_EQ(copy(RgbaImage { 16002, 16000, {} }), 0u);
    ASSERT_EQ(host.desktop.notifications.size(), 1u);
    EXPECT_EQ(host.desktop.notifications[0], "16002 × 16000 is larger than the 256-megapixel limit");

    // In the interface language, by the picture's reason; the status keeps the program's own text.
    auto state = read_app_state_file();
    state.language_mode = "zh-Hans";
    ASSERT_TRUE(write_app_state_file(state));
    host.desktop.notifications.clear();
    EXPECT_EQ(copy(RgbaImage { 16003, 16000, {} }), 0u);
    // Goes to the fake clipboard directly, because the fixture's copy() takes only decoded images.
    host.clipboard.copy(std::optional<ClipboardImageData>(std::string("not an image")));
    EXPECT_EQ(look(), 0u);
    host.clipboard.changes++;
    host.clipboard.answer = error("The clipboard did not answer");
    EXPECT_EQ(look(), 0u);
    app.main_thread = nullptr;
    EXPECT_EQ(copy(solid(20, 20, 5)), 0u);
    // One notification per failure in order: too large, undecodable, unreadable, not pinnable. The
    // last puts the untranslated error after a translated prefix.
    EXPECT_EQ(host.desktop.notifications, (std::vector<std::string> { "16003 × 16000 超过了 256 百万像素的上限", "无法解码", "无法读取", "自动钉图无法钉住复制的图片：Failed to dispatch pin window creation: no main thread" }));
    EXPECT_EQ(read_auto_pin_status(*controller).error, "Failed to dispatch pin window creation: no main thread");
}

} // namespace
} // namespace lumvexa
