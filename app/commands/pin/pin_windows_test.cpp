/*
 * Pins images through open_direct_pin_window on a fake host and checks the stored session, the
 * windows requested and the events sent. The fixture points the cache and data folders at
 * temporary ones through environment variables. After a successful open the session can be read
 * back by pin id at once, while the controls window waits in the delayed queue until run_delayed
 * is called. Refusals are compared by their exact text, both from the open call and from
 * check_pin_image.
 */
#include "commands/pin/pin_windows.h"

#include "commands/pin/pin_session.h"
#include "test_support/fake_host.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::FakeHost;
using testing::ScopedEnv;
using testing::TempDir;

struct DirectPinTest : ::testing::Test {
    // Declaration order matters here: the environment values are built from the folders above
    // them. Destruction runs in reverse, so the app goes before the host, and the variables are
    // released before the folders.
    TempDir cache;
    TempDir data;
    ScopedEnv cache_env { "LUMVEXA_CACHE_DIR", cache.path().string() };
    ScopedEnv data_env { "XDG_DATA_HOME", data.path().string() };
    FakeHost host;
    App app;

    void SetUp() override { host.attach(app); }
};

TEST_F(DirectPinTest, PinsAnImageFile)
{
    auto const photo = cache / "photos" / "wide.png";
    fs::create_directories(photo.parent_path());
    testing::write_image(photo, 800, 200, 3, [](uint32_t, uint32_t, int) { return 128.0; });
    // The second rectangle starts 25 below the first, so the expected position shows which of the
    // two the pin is placed in.
    host.desktop_windows.all_monitors = { Monitor { { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } } };

    auto const opened = open_direct_pin_window(app, DirectPinRequest { .image = photo.string(), .opacity = 1.7, .position = PinPosition::TopRight });
    ASSERT_TRUE(opened) << opened.error();
    // The result has two layers: an error for a refused image, and an empty optional for having
    // nothing to pin. Both must be ruled out before the id is read.
    ASSERT_TRUE(*opened);
    auto const& pin_id = **opened;
    EXPECT_TRUE(pin_window_label(pin_id));

    auto const session = read_pin_session(pin_id).value();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->snapshot_path, photo.string());
    EXPECT_EQ(session->source_title, "wide.png");
    // The session keeps the requested opacity as given. Only the window gets it limited to 1,
    // which the operations list shows further down.
    EXPECT_EQ(session->initial_opacity, 1.7);
    // The longer side is brought to 480 and the other follows: 800 × 200 times 0.6 gives 480 ×
    // 120. The captured size stays at the image's own 800 × 200.
    EXPECT_EQ((Extent { session->initial_width, session->initial_height }), (Extent { 480, 120 }));
    EXPECT_EQ((Extent { session->captured_css_width, session->captured_css_height }), (Extent { 800, 200 }));

    ASSERT_EQ(host.desktop_windows.opened.size(), 1u);
    auto const& spec = host.desktop_windows.opened.front();
    EXPECT_EQ(spec.label, "pin-" + pin_id);
    EXPECT_EQ(spec.url, "?view=pin&id=" + pin_id);
    EXPECT_EQ(spec.title, "Lumvexa Pin");
    // Right edge 1440 less the width 480 less a margin of 24 gives 936; the top is 25 + 24 = 49.
    // The same margin on both sides gives the maximum width, 1440 - 48 = 1392.
    EXPECT_EQ(spec.position, (Point { 936, 49 }));
    EXPECT_EQ(spec.max_width, 1392);
    auto const& operations = host.desktop_windows.operations;
    // The minimum keeps the pin's shape at a width of 48: 120 * 48 / 480 = 12.
    EXPECT_NE(std::find(operations.begin(), operations.end(), "aspect pin-" + pin_id + " 480x120 min 48x12"), operations.end());
    EXPECT_NE(std::find(operations.begin(), operations.end(), "opacity pin-" + pin_id + " 1"), operations.end());

    // The controls window follows a moment later, hidden, placed below the pin.
    EXPECT_EQ(host.events.count("pin:controls-created"), 0u);
    // Nothing happens by waiting: the fake main thread holds the delayed task until this call, so
    // the counts before and after it separate the two stages.
    host.main_thread.run_delayed();
    ASSERT_EQ(host.events.count("pin:controls-created"), 1u);
    ASSERT_EQ(host.desktop_windows.opened.size(), 2u);
    auto const& controls = host.desktop_windows.opened.back();
    EXPECT_EQ(controls.label, "pin-controls-" + pin_id);
    EXPECT_EQ(controls.url, "?view=pin-controls&id=" + pin_id);
    EXPECT_FALSE(controls.focusable);
    EXPECT_FALSE(host.windows.is_window_visible(controls.label));
    EXPECT_EQ(host.events.sent.back().name, "pin:controls-created");
}

// A photograph stored on its side pins with the shape it shows in.
TEST_F(DirectPinTest, PinsATurnedPhotographInItsShownShape)
{
    auto const photo = cache / "photos" / "turned.jpg";
    fs::create_directories(photo.parent_path());
    testing::write_oriented_image(photo, 200, 800, 3, testing::pattern, 6);
    auto const opened = open_direct_pin_window(app, DirectPinRequest { .image = photo.string() });
    ASSERT_TRUE(opened && *opened) << opened.error();
    auto const session = read_pin_session(**opened).value();
    ASSERT_TRUE(session);
    // Height is the longer side as shown, so it takes the 480 and the width becomes 200 * 480 /
    // 800 = 120. Measuring the sideways pixels instead would give 480 × 120.
    EXPECT_EQ((Extent { session->initial_width, session->initial_height }), (Extent { 120, 480 }));
    EXPECT_EQ((Extent { session->snapshot_pixel_width, session->snapshot_pixel_height }), (Extent { 200, 800 }));
}

TEST_F(DirectPinTest, TheWindowTakesTheSizeRulesSize)
{
    // The size rule clamps the width alone: the window keeps that shape, not the image's 4 : 1.
    auto const photo = cache / "wide.png";
    testing::write_image(photo, 800, 200, 3, [](uint32_t, uint32_t, int) { return 128.0; });
    host.desktop_windows.all_monitors = { Monitor { { 0, 0, 1440, 900 }, { 0, 0, 1440, 900 } } };
    // The requested width 2000 is cut to 1440 - 48 = 1392, while the height 50 already fits and is
    // left alone.
    auto const opened = open_direct_pin_window(app, DirectPinRequest { .image = photo.string(), .size = Extent { 2000, 50 }, .position = PinPosition::BottomRight });
    ASSERT_TRUE(opened) << opened.error();
    auto const session = read_pin_session(**opened).value();
    EXPECT_EQ((Extent { session->initial_width, session->initial_height }), (Extent { 1392, 50 }));
    auto const& spec = host.desktop_windows.opened.front();
    EXPECT_EQ((Extent { uint32_t(spec.width), uint32_t(spec.height) }), (Extent { 1392, 50 }));
    auto const& operations = host.desktop_windows.operations;
    // The minimum follows the window's shape, not the image's: 50 * 48 / 1392 is about 1.7, which
    // becomes 2. The image's 4 : 1 would have given 12.
    EXPECT_NE(std::find(operations.begin(), operations.end(), "aspect pin-" + **opened + " 1392x50 min 48x2"), operations.end());
}

TEST_F(DirectPinTest, RefusesWhatIsNoImage)
{
    auto const text = cache / "notes.txt";
    testing::write_text(text, "hello");
    EXPECT_EQ(open_direct_pin_window(app, DirectPinRequest { .image = text.string() }).error(), "Unsupported image file: " + text.string());
    // A folder is refused for not being a regular file, a different reason from the unsupported
    // name above.
    EXPECT_EQ(open_direct_pin_window(app, DirectPinRequest { .image = cache.path().string() }).error(), "Not a regular file: " + cache.path().string());

    // A supported name on a file that no decoder reads, or whose header claims more than the pixel
    // limit, is no image either: each is refused for its own reason.
    struct Refused {
        char const* name;
        std::string content;
        char const* reason;
    };
    // The explicit length 16 on the short PNG keeps its NUL bytes; built from the bare literal,
    // the string would end after eight bytes.
    for (auto const& [name, content, reason] : { Refused { "text.png", "just some text", "Cannot be decoded" },
             Refused { "short.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Cannot be decoded" },
             Refused { "drawing.png", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)", "Cannot be decoded" },
             Refused { "bomb.png", testing::png_claiming(60000, 60000), "60000 × 60000 is larger than the 256-megapixel limit" } }) {
        SCOPED_TRACE(name);
        auto const path = cache / name;
        testing::write_text(path, content);
        EXPECT_EQ(open_direct_pin_window(app, DirectPinRequest { .image = path.string() }).error(), path.string() + ": " + reason);
    }
    // A refusal must come before anything is stored, so no session folder may have appeared after
    // all these attempts.
    EXPECT_FALSE(fs::exists(cache / "pin-sessions"));

    // No image and no clipboard, or a clipboard without an image: nothing to pin.
    EXPECT_FALSE(open_direct_pin_window(app, DirectPinRequest {}).value());
    EXPECT_FALSE(open_direct_pin_window(app, DirectPinRequest { .clipboard = true }).value());
    EXPECT_TRUE(host.desktop_windows.opened.empty());
}

TEST_F(DirectPinTest, TheCheckRefusesWhatAPinWouldShowNothingOf)
{
    testing::write_image(cache / "photo.jpg", 64, 48, 3, testing::pattern);
    auto const jpeg = testing::read_text(cache / "photo.jpg");
    // The whole file passes first, so the refusal of its first half below can only come from the
    // missing data.
    EXPECT_TRUE(check_pin_image((cache / "photo.jpg").string()));
    // The window's own refusals, with the same texts; then pixel data that does not decode under a
    // header that reads, which only the check finds.
    struct Refused {
        char const* name;
        std::string content;
        // The reasons here are joined with the temporary folder's path at run time, so the struct
        // must own the text; a char pointer would outlive the string it points into.
        std::string reason;
    };
    for (auto const& [name, content, reason] : {
             Refused { "notes.txt", "hello", "Unsupported image file: " + (cache / "notes.txt").string() },
             Refused { "text.png", "just some text", (cache / "text.png").string() + ": Cannot be decoded" },
             Refused { "bomb.bmp", testing::bmp_with(20000, 20000, "\x40"),
                 (cache / "bomb.bmp").string() + ": 20000 × 20000 is larger than the 256-megapixel limit" },
             Refused { "bomb.gif", testing::gif_claiming(65535, 65535, false),
                 (cache / "bomb.gif").string() + ": 65535 × 65535 is larger than the 256-megapixel limit" },
             Refused { "truncated.jpg", jpeg.substr(0, jpeg.size() / 2), (cache / "truncated.jpg").string() + ": Cannot be decoded" },
             // At any size: 50 megapixels whose data is missing.
             Refused { "large.png", testing::png_claiming(10000, 5000), (cache / "large.png").string() + ": Cannot be decoded" },
         }) {
        SCOPED_TRACE(name);
        auto const path = cache / name;
        testing::write_text(path, content);
        EXPECT_EQ(check_pin_image(path.string()).error(), reason);
    }
}

// Scheduling for an id without a pin is accepted quietly and comes to nothing when the task runs.
// Resizing answers directly, so there a missing controls window is an error.
TEST_F(DirectPinTest, ControlsWindowNeedsItsPin)
{
    schedule_pin_controls_window(app, "a/b", ControlsMode::Full, true);
    schedule_pin_controls_window(app, "gone", ControlsMode::Full, true);
    // Without this call the two expectations below would hold simply because the scheduled tasks
    // had not run yet.
    host.main_thread.run_delayed();
    EXPECT_TRUE(host.desktop_windows.opened.empty());
    EXPECT_EQ(host.events.count("pin:controls-created"), 0u);
    EXPECT_EQ(resize_pin_controls_window(app, "pin-gone", "pin-controls-gone", ControlsMode::Minimal, false).error(), "Pin controls window not found.");
}

} // namespace
} // namespace lumvexa
