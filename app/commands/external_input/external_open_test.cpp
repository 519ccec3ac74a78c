/*
 * Checks the hand-over of outside paths from queueing to the command that collects them. Batches
 * go in through emit_external_open_paths, the fakes record events and window changes, and the
 * paths come out through the dispatcher or straight from the queue.
 */
#include "commands/external_input/external_open.h"

#include "command_interface/app.h"
#include "command_interface/dispatcher.h"
#include "commands/external_input/external_input.h"
#include "test_support/fake_host.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

// Relies on the command replying before dispatch returns, because `answer` is a local that the
// reply fills. A failed command yields its error text, which then shows up in the caller's
// comparison.
Json take_pending(App& app)
{
    Json answer;
    Reply reply([&](Result<Json> result) { answer = result ? *result : Json(result.error()); });
    EXPECT_TRUE(Dispatcher(external_input_commands()).dispatch(app, "take_pending_external_open_paths", Json::object(), "main", reply));
    return answer;
}

TEST(ExternalOpen, BatchesAreQueuedAnnouncedAndTakenWhole)
{
    testing::FakeEvents events;
    testing::FakeWindows windows;
    windows.visible["main"] = false;
    App app;
    app.events = &events;
    app.windows = &windows;
    app.pending_external_open_paths = std::make_shared<PendingExternalOpenPaths>();
    auto& queue = *app.pending_external_open_paths;

    EXPECT_FALSE(emit_external_open_paths(app, queue, {}));
    EXPECT_TRUE(events.sent.empty());
    EXPECT_TRUE(windows.operations.empty());

    EXPECT_TRUE(emit_external_open_paths(app, queue, { "/a.png", "/b.jpg" }));
    EXPECT_TRUE(emit_external_open_paths(app, queue, { "/c.gif" }));
    // One event per batch, yet a single take below returns all three paths in arrival order.
    ASSERT_EQ(events.sent.size(), 2u);
    EXPECT_EQ(events.sent[0].target, "*");
    EXPECT_EQ(events.sent[0].name, "external-open:paths-available");
    EXPECT_TRUE(events.sent[0].payload.is_null());
    EXPECT_TRUE(windows.visible["main"]);

    EXPECT_EQ(take_pending(app), (Json { "/a.png", "/b.jpg", "/c.gif" }));
    // An emptied queue answers with an empty array, not null.
    EXPECT_EQ(take_pending(app), Json::array());
}

// The fake knows no window "main", so no event goes out; true here means queued, not announced.
TEST(ExternalOpen, WithoutMainWindowPathsAreQueuedSilently)
{
    testing::FakeEvents events;
    testing::FakeWindows windows;
    App app;
    app.events = &events;
    app.windows = &windows;
    PendingExternalOpenPaths queue;
    EXPECT_TRUE(emit_external_open_paths(app, queue, { "/a.png" }));
    EXPECT_TRUE(events.sent.empty());
    EXPECT_EQ(queue.take(), std::vector<std::string> { "/a.png" });
}

} // namespace
} // namespace lumvexa
