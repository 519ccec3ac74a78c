/*
 * Checks how clipboard-watch actions become calls on the auto-pin operations, and what the ACK
 * file says once a pin or a clipboard-watch request is done. The first test runs requests against
 * a fake that logs its calls and keeps a status, so both the calls made, in order, and the
 * reported status or error can be compared. The second hands ready-made outcomes to the two
 * acknowledging functions and reads back the one ACK file they write to. Its steps share the
 * request objects and that file, so their order matters: a source set on the pin request stays set
 * for the steps after it.
 */
#include "commands/automation/native_requests.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::read_text;
using testing::TempDir;

// Leaves `paused` at its default, which the clipboard-watch ACK at the end of the file expects to
// be false.
ClipboardAutoPinStatus auto_pin_status(bool enabled, AutoPinPosition position)
{
    ClipboardAutoPinStatus status;
    status.enabled = enabled;
    status.shortcut = "Ctrl+Alt+A";
    status.position = position;
    return status;
}

// Records the operations called; set_shortcut refuses "bad".
class FakeAutoPin final : public AutoPinOperations {
public:
    Result<ClipboardAutoPinStatus> set_enabled(bool on) override
    {
        // std::to_string turns the flag into a number, so the log reads "enabled 1" or "enabled
        // 0".
        return record("enabled " + std::to_string(on), [&] { status.enabled = on; });
    }
    Result<ClipboardAutoPinStatus> set_paused(bool on) override
    {
        return record("paused " + std::to_string(on), [&] { status.paused = on; });
    }
    Result<ClipboardAutoPinStatus> toggle_paused() override
    {
        return record("toggle", [&] { status.paused = !status.paused; });
    }
    Result<ClipboardAutoPinStatus> read_status() override
    {
        return record("read", [] {});
    }
    Result<ClipboardAutoPinStatus> set_shortcut(std::string const& text) override
    {
        // The refusal returns before record(), so it leaves no entry in `calls` and no change in
        // `status`. The "bad" case below therefore expects just { "read" }.
        if (text == "bad")
            return error("Shortcut needs a modifier.");
        return record("shortcut " + text, [&] { status.shortcut = text; });
    }
    Result<ClipboardAutoPinStatus> set_position(std::string const& text) override
    {
        // Words other than "top-left" become Auto and are not refused. The case with "nowhere"
        // thus ends in "auto" and shows that the word is passed on to the controller unchecked.
        return record("position " + text, [&] { status.position = text == "top-left" ? AutoPinPosition::TopLeft : AutoPinPosition::Auto; });
    }

    // The starting position, Auto, is the "auto" that the cases report when they set no position.
    ClipboardAutoPinStatus status = auto_pin_status(false, AutoPinPosition::Auto);
    std::vector<std::string> calls;

private:
    // Logs the call, applies the change and then returns a copy of the status, so the caller gets
    // the state after the change. Reads pass an empty change to take the same path.
    template<typename F>
    Result<ClipboardAutoPinStatus> record(std::string call, F change)
    {
        calls.push_back(std::move(call));
        change();
        return status;
    }
};

TEST(ApplyClipboardWatchRequest, PerformsTheActionWithTheController)
{
    struct Case {
        ClipboardWatchRequest request;
        std::vector<std::string> calls;
        std::string outcome; // the error text, or the position reported
    };
    using A = ClipboardWatchAction;
    // The Toggle case carries a shortcut and a position that must not be applied. The Configure
    // cases fix the order: the status is read first, then the shortcut is set, then the position,
    // each of the two only when given. A refused shortcut ends the request before the position is
    // touched.
    Case const cases[] = {
        { { A::On, {}, {} }, { "enabled 1" }, "auto" },
        { { A::Off, {}, {} }, { "enabled 0" }, "auto" },
        { { A::Pause, {}, {} }, { "paused 1" }, "auto" },
        { { A::Resume, {}, {} }, { "paused 0" }, "auto" },
        { { A::Toggle, "x", "top-left" }, { "toggle" }, "auto" },
        { { A::Configure, {}, {} }, { "read" }, "auto" },
        { { A::Configure, "Ctrl+B", "top-left" }, { "read", "shortcut Ctrl+B", "position top-left" }, "top-left" },
        { { A::Configure, {}, "nowhere" }, { "read", "position nowhere" }, "auto" },
        { { A::Configure, "bad", "top-left" }, { "read" }, "Shortcut needs a modifier." },
    };
    for (auto const& c : cases) {
        // A new fake for each case keeps the calls and status of one from reaching the next.
        FakeAutoPin controller;
        auto const outcome = apply_clipboard_watch_request(&controller, c.request);
        EXPECT_EQ(controller.calls, c.calls);
        EXPECT_EQ(outcome ? std::string(auto_pin_position_word(outcome->position)) : outcome.error(), c.outcome);
    }
    auto const missing = apply_clipboard_watch_request(nullptr, { A::On, {}, {} });
    EXPECT_EQ(missing.error(), "Clipboard auto pin controller is not available.");
}

TEST(AcknowledgeNativeRequests, WritesTheOutcomesOfPinsAndClipboardWatch)
{
    TempDir dir;
    auto const ack_path = dir / "1.ack.json";
    AutomationRequest pin { AutomationOptions { .ack_path = ack_path.string() }, PinRequest { .image = "/i.png" } };
    AutomationRequest watch { AutomationOptions { .ack_path = ack_path.string() }, ClipboardWatchRequest {} };
    // Parses the file anew at each use, so a check sees the latest acknowledgement.
    auto const ack = [&] { return Json::parse(read_text(ack_path)); };

    acknowledge_direct_pin(pin, std::optional<std::string> { "17-42" });
    EXPECT_EQ(ack(), Json::parse(R"({"ok":true,"command":"pin","workspace":"pin","message":"Pinned image in Lumvexa.","artifacts":[],
        "metrics":{"pin_id":"17-42"},"warnings":[],"error_code":null,"path":null})"));
    // An empty optional is a successful outcome without a pin, not an error, and gets its own
    // error code, "pin_unavailable" instead of "pin_failed".
    acknowledge_direct_pin(pin, std::optional<std::string> {});
    EXPECT_EQ(ack()["message"], "No image was available to pin.");
    EXPECT_EQ(ack()["error_code"], "pin_unavailable");
    ::testing::internal::CaptureStderr();
    acknowledge_direct_pin(pin, error("Window failed."));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to open direct pin window: Window failed.\n");
    EXPECT_EQ(ack()["message"], "Window failed.");
    EXPECT_EQ(ack()["error_code"], "pin_failed");

    // A source picks the view of a pin of the current view only: a pin of a file names it.
    std::get<PinRequest>(pin.kind).source = PinSource::CompareA;
    acknowledge_direct_pin(pin, std::optional<std::string> { "17-43" });
    EXPECT_EQ(ack()["warnings"], Json::array({ "--source is not applied; it picks the view of --current only." }));
    ::testing::internal::CaptureStderr();
    acknowledge_direct_pin(pin, error("Window failed."));
    (void)::testing::internal::GetCapturedStderr();
    // The warning about the source goes with a pin that was opened; a failed one reports its error
    // with no warnings, although the request still names the source.
    EXPECT_EQ(ack()["warnings"], Json::array());

    acknowledge_clipboard_watch(watch, auto_pin_status(true, AutoPinPosition::TopRight));
    // Compares the raw text and not parsed JSON, so the key order and the two-space indentation
    // are checked too.
    EXPECT_EQ(read_text(ack_path),
        "{\n  \"ok\": true,\n  \"command\": \"clipboard-watch\",\n  \"workspace\": null,\n  \"message\": \"Updated Lumvexa clipboard auto pin.\",\n"
        "  \"artifacts\": [],\n  \"metrics\": {\n    \"enabled\": true,\n    \"paused\": false,\n    \"position\": \"top-right\",\n"
        "    \"shortcut\": \"Ctrl+Alt+A\"\n  },\n  \"warnings\": [],\n  \"error_code\": null,\n  \"path\": null\n}");
}

} // namespace
} // namespace lumvexa
