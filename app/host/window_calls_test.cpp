// Runs under Xvfb, which has no window manager: windows land exactly where they are put.

#include "host/window_calls.h"

#include "command_interface/app.h"
#include "command_interface/reply.h"
#include "host/bridge.h"
#include "host/main_loop.h"
#include "host/windows.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace lumvexa::host {
namespace {

TEST(WindowSpec, ReadsTheCreateOptions)
{
    // The fractions check rounding in both directions: 20.4 goes down to 20 and 300.6 up to 301.
    auto const spec = parse_window_spec(Json::parse(R"({"label": "fullscreen-viewer", "url": "/?view=fullscreen",
        "title": "Lumvexa Fullscreen", "x": 10, "y": 20.4, "width": 300.6, "height": 200, "maxWidth": 900,
        "decorations": false, "resizable": false, "focus": false, "skipTaskbar": true, "alwaysOnTop": true,
        "visible": false, "acceptFirstMouse": true})"));
    ASSERT_TRUE(spec) << spec.error();
    EXPECT_EQ(spec->label, "fullscreen-viewer");
    EXPECT_EQ(spec->url, "?view=fullscreen");
    EXPECT_EQ(spec->title, "Lumvexa Fullscreen");
    EXPECT_EQ(spec->x, 10);
    EXPECT_EQ(spec->y, 20);
    EXPECT_EQ(spec->width, 301);
    EXPECT_EQ(spec->height, 200);
    EXPECT_EQ(spec->max_width, 900);
    // The parser leaves the missing side empty; Windows::open fills in the 32767 once it builds
    // the size limit.
    EXPECT_FALSE(spec->max_height);
    EXPECT_FALSE(spec->min_width);
    EXPECT_FALSE(spec->decorated);
    EXPECT_FALSE(spec->resizable);
    EXPECT_FALSE(spec->focus);
    EXPECT_TRUE(spec->skip_taskbar);
    EXPECT_TRUE(spec->always_on_top);
    EXPECT_FALSE(spec->visible);

    // Only the two required options, so the remaining values must come from WindowSpec's defaults,
    // and a URL without leading slashes must pass unchanged.
    auto const plain = parse_window_spec(Json::parse(R"({"label": "pin-1", "url": "index.html?view=pin&id=1"})"));
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->url, "index.html?view=pin&id=1");
    EXPECT_EQ(plain->title, "Lumvexa");
    EXPECT_FALSE(plain->x);
    EXPECT_TRUE(plain->decorated);
    EXPECT_TRUE(plain->visible);
    EXPECT_TRUE(plain->focus);
}

TEST(WindowSpec, RefusesOptionsOfTheWrongShape)
{
    // In order: no object, no label, an empty label, no url, text for a number and a number for a
    // boolean. The last two show that optional keys are still checked for type when present.
    for (auto const* text : { R"([])", R"({"url": "/"})", R"({"label": "", "url": "/"})", R"({"label": "a"})",
             R"({"label": "a", "url": "/", "width": "wide"})", R"({"label": "a", "url": "/", "visible": 1})" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_window_spec(Json::parse(text)));
    }
}

// Sends calls straight to answer_window_call instead of through the bridge. A new fixture is built
// for each test, so no windows carry over.
struct WindowCalls : ::testing::Test {
    static void SetUpTestSuite()
    {
        // gtk_init_check reports a missing display by returning false, where gtk_init would end
        // the process.
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        MainLoop::adopt_current_thread();
    }

    Result<Json> call(std::string_view name, Json const& args, std::string const& caller = "main")
    {
        // The starting error makes a handler that never replies show up as a failed call. The
        // callback writes into this local, so the reply has to come before the function returns.
        Result<Json> answer = error("no answer");
        Reply reply([&answer](Result<Json> sent) { answer = std::move(sent); });
        EXPECT_TRUE(answer_window_call(windows, name, args, caller, reply)) << name;
        return answer;
    }

    // Runs the main loop until `done` holds or a second has passed.
    static bool settle(std::function<bool()> const& done)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // The iteration does not block, so the deadline is still checked when no events arrive.
        while (!done() && std::chrono::steady_clock::now() < deadline)
            g_main_context_iteration(nullptr, FALSE);
        return done();
    }

    GdkRectangle frame(std::string_view label)
    {
        // The -1 values survive when the label is unknown, so a missing window cannot match an
        // expected frame.
        GdkRectangle rect { -1, -1, -1, -1 };
        if (auto* window = windows.find(label)) {
            gtk_window_get_position(window->window, &rect.x, &rect.y);
            gtk_window_get_size(window->window, &rect.width, &rect.height);
        }
        return rect;
    }

    bool frame_is(std::string_view label, GdkRectangle expected)
    {
        // Polls because moves and resizes pass through the X server and show up only after the
        // main loop has handled its events.
        return settle([&] {
            auto const rect = frame(label);
            return rect.x == expected.x && rect.y == expected.y && rect.width == expected.width && rect.height == expected.height;
        });
    }

    void TearDown() override
    {
        // labels() returns copies, which keeps the loop valid while each destroy erases an entry
        // from the map.
        for (auto const& label : windows.labels())
            windows.destroy(label);
        // The condition never holds, so this runs the main loop for a full second and lets pending
        // callbacks finish before the members they use are destroyed.
        settle([] { return false; });
    }

    // Members are destroyed in reverse order: `windows` goes before the bridge and context it was
    // given, and the bridge before the app.
    App app;
    Bridge bridge { app, [](std::string const&, std::string const&, std::string const&) {} };
    WebKitWebContext* context { webkit_web_context_new() };
    Windows windows { context, bridge, false };
};

TEST_F(WindowCalls, CreateMoveSizeAndDestroyByLabel)
{
    ASSERT_TRUE(call("window:create", { { "label", "main" }, { "url", "/" }, { "x", 40 }, { "y", 30 }, { "width", 400 }, { "height", 300 } }));
    auto const created = call("window:create", { { "label", "viewer" }, { "url", "/?view=fullscreen" }, { "title", "Lumvexa Fullscreen" }, { "x", 100 }, { "y", 120 }, { "width", 320 }, { "height", 200 }, { "decorations", false }, { "focus", false } });
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(frame_is("viewer", { 100, 120, 320, 200 }));
    EXPECT_STREQ(gtk_window_get_title(windows.find("viewer")->window), "Lumvexa Fullscreen");

    auto const again = call("window:create", { { "label", "viewer" }, { "url", "/" } });
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "A window labelled viewer already exists");

    EXPECT_EQ(*call("window:find", { { "label", "viewer" } }), (Json { { "label", "viewer" }, { "visible", true } }));
    EXPECT_EQ(*call("window:find", { { "label", "nobody" } }), Json(nullptr));

    ASSERT_TRUE(call("window:set-position", { { "label", "viewer" }, { "x", 200 }, { "y", 210 } }));
    // No "label" here: the caller, viewer, is the window that gets resized.
    ASSERT_TRUE(call("window:set-size", { { "width", 300 }, { "height", 150 } }, "viewer"));
    EXPECT_TRUE(frame_is("viewer", { 200, 210, 300, 150 }));
    // The main window must keep its frame, which shows that both calls reached only the viewer.
    EXPECT_TRUE(frame_is("main", { 40, 30, 400, 300 }));

    ASSERT_TRUE(call("window:hide", { { "label", "viewer" } }));
    EXPECT_EQ(*call("window:find", { { "label", "viewer" } }), (Json { { "label", "viewer" }, { "visible", false } }));

    // A window may destroy itself: the reply is still delivered after its entry has gone.
    ASSERT_TRUE(call("window:destroy", Json::object(), "viewer"));
    EXPECT_EQ(*call("window:find", { { "label", "viewer" } }), Json(nullptr));
    auto const gone = call("window:set-position", { { "label", "viewer" }, { "x", 1 }, { "y", 1 } });
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "No window labelled viewer");
    // The caller, main, still exists, so this failure comes from the width that is not a number.
    EXPECT_FALSE(call("window:set-size", { { "width", "wide" }, { "height", 1 } }));
    EXPECT_EQ(windows.labels(), std::vector<std::string> { "main" });
}

TEST_F(WindowCalls, FullScreenWithoutAWindowManagerCoversTheMonitor)
{
    ASSERT_TRUE(call("window:create", { { "label", "main" }, { "url", "/" }, { "width", 400 }, { "height", 300 } }));
    auto const monitor = call("window:monitor", Json::object());
    ASSERT_TRUE(monitor) << monitor.error();
    ASSERT_TRUE(monitor->is_object());
    EXPECT_EQ((*monitor)["scaleFactor"], 1);
    // The first call asks for the monitor of main and the second for the primary one; they agree
    // on a display with a single monitor.
    EXPECT_EQ(*monitor, *call("window:primary-monitor", Json::object()));
    int const width = (*monitor)["width"];
    int const height = (*monitor)["height"];
    EXPECT_GT(width, 0);
    EXPECT_EQ((*monitor)["workArea"]["width"], width);

    ASSERT_TRUE(call("window:create", { { "label", "viewer" }, { "url", "/" }, { "x", 50 }, { "y", 60 }, { "width", 320 }, { "height", 200 } }));
    ASSERT_TRUE(call("window:fullscreen", Json::object(), "viewer"));
    EXPECT_TRUE(frame_is("viewer", { 0, 0, width, height }));
    // Without a window manager make_fullscreen removes the decorations itself and places the
    // window over the monitor.
    EXPECT_FALSE(gtk_window_get_decorated(windows.find("viewer")->window));
}

TEST_F(WindowCalls, ClosingTheFocusedWindowHandsTheFocusBack)
{
    ASSERT_TRUE(call("window:create", { { "label", "main" }, { "url", "/" }, { "width", 400 }, { "height", 300 } }));
    ASSERT_TRUE(call("window:focus", Json::object()));
    // Waiting for real activation puts main into the focus order before the viewer, which is what
    // return_focus relies on later.
    ASSERT_TRUE(settle([&] { return gtk_window_is_active(windows.find("main")->window); }));
    ASSERT_TRUE(call("window:create", { { "label", "viewer" }, { "url", "/" }, { "width", 200 }, { "height", 100 } }));
    ASSERT_TRUE(call("window:focus", Json::object(), "viewer"));
    ASSERT_TRUE(settle([&] { return gtk_window_is_active(windows.find("viewer")->window); }));

    // No close rule is set in this fixture, so the request destroys the window at once.
    ASSERT_TRUE(call("window:close", Json::object(), "viewer"));
    EXPECT_TRUE(settle([&] { return gtk_window_is_active(windows.find("main")->window); }));
}

TEST_F(WindowCalls, AReloadedPageTakesBackTheViewItKeptOnce)
{
    ASSERT_TRUE(call("window:create", { { "label", "main" }, { "url", "/" }, { "width", 400 }, { "height", 300 } }));
    Json const view = { { "browse", { { "folder", "/photos" }, { "zoom", 2.5 } } } };
    ASSERT_TRUE(call("window:keep-view", { { "view", view } }));
    // A page started afresh gets nothing.
    EXPECT_EQ(*call("window:take-view", Json::object()), nullptr);

    // Refused views leave the kept one in place.
    for (Json const& refused : { Json::array({ 1 }), Json("view"), Json { { "text", std::string(KEPT_VIEW_LIMIT, 'x') } } }) {
        // Cut to 40 characters because one refused view is over 64 KiB: 65536 letters plus 11
        // bytes of JSON around them.
        SCOPED_TRACE(refused.dump().substr(0, 40));
        EXPECT_FALSE(call("window:keep-view", { { "view", refused } }));
    }
    EXPECT_FALSE(call("window:keep-view", Json::object()));
    // The view is valid here; the call fails because no window has the caller's label.
    EXPECT_FALSE(call("window:keep-view", { { "view", view } }, "gone"));

    // What the reload after a lost web process sets.
    windows.find("main")->view_to_hand_back = true;
    // The "label" is ignored: main asks, so main's view comes back.
    EXPECT_EQ(*call("window:take-view", { { "label", "other" } }), view);
    // The first take cleared the flag, so the second gets null although the text is still stored.
    EXPECT_EQ(*call("window:take-view", Json::object()), nullptr);
}

} // namespace
} // namespace lumvexa::host
