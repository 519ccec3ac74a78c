/*
 * Stands in for the desktop with in-memory state: a test fills public fields with the answers it
 * wants, runs application code against the interfaces, then reads back what was recorded. FakeHost
 * owns one fake of each kind and attach() stores their addresses in an App, so the host must
 * outlive the App's use of them. FakeWindows decides which windows exist, and FakeDesktopWindows
 * opens and destroys windows through it while keeping their frames itself. Recordings of jobs,
 * events and window operations are made under a mutex, but a test that reads the public fields
 * directly takes no lock and should do so once other threads are done.
 */
#pragma once

// Fakes of the host's services for unit tests, one per facility: a test sets on App only those it
// uses. Posted jobs run at once, windows are a table of labels and visibility, events and calls
// are recorded, and exit is recorded instead of ending the process.

#include "command_interface/app.h"
#include "command_interface/clipboard_service.h"
#include "command_interface/desktop_service.h"
#include "command_interface/desktop_windows.h"
#include "command_interface/events.h"
#include "command_interface/global_shortcut_service.h"
#include "command_interface/main_thread.h"
#include "command_interface/tray_service.h"
#include "command_interface/window_control.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumvexa::testing {

// Posted jobs run at once; delayed jobs wait for `run_delayed`, so none outlives the test.
class InlineMainThread final : public MainThread {
public:
    // The job runs on the calling thread and finishes before post returns, so a caller must not
    // hold a mutex that the job locks too.
    void post(std::function<void()> job) override { job(); }
    void post_after(std::chrono::milliseconds, std::function<void()> job) override
    {
        std::lock_guard const lock(m_mutex);
        // The delay is dropped: jobs run in the order they were posted, not by due time. One
        // posted for 500 ms and then one for 10 ms run in that order.
        m_delayed.push_back(std::move(job));
    }

    // Runs the delayed jobs, including those they delay in turn.
    void run_delayed()
    {
        // Each round takes the whole queue, and jobs queued meanwhile form the next round. A job
        // that delays itself again without end would keep this loop running.
        for (;;) {
            std::vector<std::function<void()>> due;
            {
                std::lock_guard const lock(m_mutex);
                // Taken out under the lock but run after its release, because a job that calls
                // post_after locks the same mutex.
                due.swap(m_delayed);
            }
            if (due.empty())
                return;
            for (auto& job : due)
                job();
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_delayed;
};

// Keeps events in the order of the calls and delivers them to no listener.
class FakeEvents final : public Events {
public:
    struct Event {
        std::string target; // a label, or "*" for every window
        std::string name;
        Json payload;
    };

    std::vector<Event> sent;

    void emit_to(std::string_view label, std::string_view event, Json payload) override
    {
        std::lock_guard const lock(m_mutex);
        sent.push_back({ std::string(label), std::string(event), std::move(payload) });
    }
    // A broadcast is one entry however many windows there are, so count() rises by one for it.
    void emit_all(std::string_view event, Json payload) override { emit_to("*", event, std::move(payload)); }

    // How many times `event` was sent so far; safe while other threads send.
    size_t count(std::string_view event)
    {
        std::lock_guard const lock(m_mutex);
        // Matches the name alone, whatever the target.
        return size_t(std::count_if(sent.begin(), sent.end(), [&](Event const& sent_event) { return sent_event.name == event; }));
    }

private:
    std::mutex m_mutex;
};

// A window exists when its label is a key of `visible`; the value says whether it is shown.
// Showing and hiding change only the value, while add and remove change which windows exist.
class FakeWindows final : public WindowControl {
public:
    // label -> visible.
    std::map<std::string, bool> visible;
    std::vector<std::string> operations; // "show main", "show-unfocused main", "hide main", "focus main", "attention main"

    bool window_exists(std::string_view label) override
    {
        std::lock_guard const lock(m_mutex);
        return visible.contains(std::string(label));
    }
    bool is_window_visible(std::string_view label) override
    {
        std::lock_guard const lock(m_mutex);
        auto const it = visible.find(std::string(label));
        // An unknown label counts as not visible. Looking it up with operator[] would insert it
        // and so make the window exist.
        return it != visible.end() && it->second;
    }
    std::vector<std::string> window_labels() override
    {
        std::lock_guard const lock(m_mutex);
        std::vector<std::string> labels;
        // Hidden windows are listed too, sorted by label as the map keeps them.
        for (auto const& [label, shown] : visible)
            labels.push_back(label);
        return labels;
    }
    void show_window(std::string_view label) override { operate("show", label, true); }
    void show_window_unfocused(std::string_view label) override { operate("show-unfocused", label, true); }
    void hide_window(std::string_view label) override { operate("hide", label, false); }
    // Focus and attention pass no visibility, so a hidden window stays hidden.
    void focus_window(std::string_view label) override { operate("focus", label); }
    void request_user_attention(std::string_view label) override { operate("attention", label); }

    // A window appears or goes, as the desktop's own operations make them.
    void add(std::string const& label, bool shown)
    {
        std::lock_guard const lock(m_mutex);
        // Overwrites the visibility of a label already present, and leaves no entry in
        // `operations`.
        visible[label] = shown;
    }
    bool remove(std::string_view label)
    {
        std::lock_guard const lock(m_mutex);
        return visible.erase(std::string(label)) > 0;
    }

private:
    void operate(char const* what, std::string_view label, std::optional<bool> shown = std::nullopt)
    {
        std::lock_guard const lock(m_mutex);
        // Recorded before the lookup, so a request for an unknown window is seen by the test
        // although it changes nothing.
        operations.push_back(std::string(what) + " " + std::string(label));
        auto const it = visible.find(std::string(label));
        // Only an existing entry is changed: showing an unknown label must not create a window.
        if (it != visible.end() && shown)
            it->second = *shown;
    }

    std::mutex m_mutex;
};

// Windows with frames the test sets; operations are recorded as "<what> <label>[ <value>]".
class FakeDesktopWindows final : public DesktopWindows {
public:
    // Only a reference is kept, so `windows` must outlive this object.
    explicit FakeDesktopWindows(FakeWindows& windows)
        : m_windows(windows)
    {
    }

    std::map<std::string, Rect> frames;
    std::vector<ToolWindowSpec> opened;
    std::vector<std::string> operations;
    std::vector<Monitor> all_monitors { Monitor { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 } } };
    std::optional<PointerState> pointer_state;
    // While set, move and resize drags both fail with this text.
    std::optional<std::string> drag_failure;

    // How many windows were opened with a page address starting `url_prefix`; safe while other
    // threads open windows.
    size_t count_opened(std::string_view url_prefix)
    {
        std::lock_guard const lock(m_mutex);
        // Entries stay in `opened` after a window is destroyed, so this counts openings, not
        // windows now open.
        return size_t(std::count_if(opened.begin(), opened.end(), [&](ToolWindowSpec const& spec) { return spec.url.starts_with(url_prefix); }));
    }

    Result<void> open_tool_window(ToolWindowSpec const& spec) override
    {
        // Done before taking this object's lock. No method here calls m_windows while holding
        // m_mutex, so the two locks never nest; keep it so to rule out a deadlock by lock order.
        m_windows.add(spec.label, spec.visible);
        std::lock_guard const lock(m_mutex);
        opened.push_back(spec);
        auto const position = spec.position.value_or(Point {});
        frames[spec.label] = Rect { position.x, position.y, spec.width, spec.height };
        return {};
    }
    void destroy_window(std::string_view label) override
    {
        bool const existed = m_windows.remove(label);
        std::lock_guard const lock(m_mutex);
        // Destroying an unknown window leaves no entry, but a frame the test set for that label is
        // dropped either way.
        if (existed)
            operations.push_back("destroy " + std::string(label));
        frames.erase(std::string(label));
    }
    std::optional<Rect> window_frame(std::string_view label) override
    {
        // A frame set by the test counts only while FakeWindows has the window.
        if (!m_windows.window_exists(label))
            return std::nullopt;
        std::lock_guard const lock(m_mutex);
        auto const it = frames.find(std::string(label));
        return it == frames.end() ? std::nullopt : std::optional(it->second);
    }
    Result<void> move_window(std::string_view label, Point top_left) override
    {
        // The recorded text is just "move main"; the new place is read from `frames`.
        return change(label, "move", [&](Rect& frame) { frame.x = top_left.x, frame.y = top_left.y; });
    }
    Result<void> resize_window(std::string_view label, double width, double height) override
    {
        return change(label, "resize", [&](Rect& frame) { frame.width = width, frame.height = height; });
    }
    // The four limits are dropped and only the call is recorded, as "limits main".
    void set_window_size_limits(std::string_view label, double, double, double, double) override { record("limits", label, ""); }
    Result<void> set_window_aspect(std::string_view label, double width, double height, double min_width, double min_height) override
    {
        // A 16 by 9 aspect with a minimum of 320 by 180 is recorded as "aspect main 16x9 min
        // 320x180".
        record("aspect", label, fmt(width) + "x" + fmt(height) + " min " + fmt(min_width) + "x" + fmt(min_height));
        return {};
    }
    Result<void> set_window_opacity(std::string_view label, double opacity) override
    {
        record("opacity", label, fmt(opacity));
        return {};
    }
    void set_window_ignores_pointer(std::string_view label, bool ignore) override { record("ignore", label, ignore ? "true" : "false"); }
    // The icon appears as its enum's integer value, so reordering the enum changes the recorded
    // text.
    void set_window_cursor(std::string_view label, CursorIcon icon) override { record("cursor", label, std::to_string(int(icon))); }
    void set_window_focusable(std::string_view label, bool focusable) override { record("focusable", label, focusable ? "true" : "false"); }
    Result<void> begin_window_move_drag(std::string_view label) override
    {
        // Recorded before the failure check, so a refused drag leaves an entry as well.
        record("drag", label, "");
        if (drag_failure)
            return error(*drag_failure);
        return {};
    }
    void end_window_move_drag(std::string_view label) override { record("end drag", label, ""); }
    Result<void> begin_window_resize_drag(std::string_view label, WindowEdge edge) override
    {
        record("resize drag", label, std::string(enum_text(edge)));
        if (drag_failure)
            return error(*drag_failure);
        return {};
    }
    std::vector<Monitor> monitors() override { return all_monitors; }
    std::optional<Monitor> primary_monitor() override
    {
        // The first monitor in the list is the primary one; a test can empty the list to have
        // none.
        return all_monitors.empty() ? std::nullopt : std::optional(all_monitors.front());
    }
    std::optional<PointerState> pointer() override
    {
        std::lock_guard const lock(m_mutex);
        return pointer_state;
    }
    // No pointer activity is reported: a watch polls. The calls are counted.
    std::atomic<int> pointer_waits { 0 };
    std::atomic<int> pointer_wait_interrupts { 0 };
    bool wait_for_pointer_activity(std::chrono::milliseconds) override
    {
        // Returns at once whatever the timeout. The counters are atomic because these two methods
        // take no lock, so a test can read them while another thread is calling.
        ++pointer_waits;
        return false;
    }
    void interrupt_pointer_wait() override { ++pointer_wait_interrupts; }

private:
    static std::string fmt(double value)
    {
        // std::to_string writes six decimals. Trimming turns "0.500000" into "0.5" and
        // "100.000000" into "100.", whose point then goes too; the point also stops the trim from
        // eating the zeros of 100.
        auto text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.ends_with('.'))
            text.pop_back();
        return text;
    }
    void record(char const* what, std::string_view label, std::string const& value)
    {
        std::lock_guard const lock(m_mutex);
        // An empty value adds no trailing space, so a test can compare with "drag main" exactly.
        operations.push_back(std::string(what) + " " + std::string(label) + (value.empty() ? "" : " " + value));
    }
    // Runs `apply` on the stored frame with the mutex held, so `apply` must not call back into
    // this object.
    template<typename Change>
    Result<void> change(std::string_view label, char const* what, Change&& apply)
    {
        std::lock_guard const lock(m_mutex);
        auto const it = frames.find(std::string(label));
        // Asks `frames`, not FakeWindows: a window the test added only there has no frame and gets
        // this error. A failed change is not recorded.
        if (it == frames.end())
            return error("window not found");
        apply(it->second);
        operations.push_back(std::string(what) + " " + std::string(label));
        return {};
    }

    FakeWindows& m_windows;
    std::mutex m_mutex;
};

// A clipboard whose answers the test sets; waiting for a change never blocks.
class FakeClipboard final : public Clipboard {
public:
    // Starts as a successful read that found no image, which is different from an error.
    Result<std::optional<ClipboardImageData>> answer { std::optional<ClipboardImageData> {} };
    bool image_offered { false };
    uint64_t changes { 0 };

    Result<std::optional<ClipboardImageData>> read_image() override { return answer; }
    Result<bool> offers_image() override { return image_offered; }
    uint64_t change_count() override { return changes; }
    // Both arguments are ignored, so the count can be the same as before the call; a caller finds
    // a change by comparing.
    uint64_t wait_for_change(uint64_t, std::chrono::milliseconds) override { return changes; }

    // Another application copies `image` (nothing: text).
    void copy(std::optional<ClipboardImageData> image)
    {
        // Text raises the count as well; it then leaves no image offered and an empty but
        // successful answer.
        ++changes;
        image_offered = image.has_value();
        answer = std::move(image);
    }
};

// Holds at most one shortcut: a new grab replaces the last.
class FakeGlobalShortcut final : public GlobalShortcut {
public:
    std::optional<ParsedShortcut> grabbed;
    std::optional<std::string> refusal; // the grab fails with this text

    Result<void> grab(ParsedShortcut const& shortcut) override
    {
        // A refused grab leaves the earlier shortcut in `grabbed`.
        if (refusal)
            return error(*refusal);
        grabbed = shortcut;
        return {};
    }
    void release() override { grabbed.reset(); }
};

// Keeps only the latest menu; `menus_set` also shows a rebuild that gave the same entries.
class FakeTray final : public Tray {
public:
    std::vector<TrayMenuEntry> menu;
    int menus_set { 0 };

    Result<void> set_menu(std::vector<TrayMenuEntry> const& entries) override
    {
        menu = entries;
        ++menus_set;
        return {};
    }
};

// Exit and restart return to the caller here, so the code after them goes on running in a test.
class FakeDesktop final : public Desktop {
public:
    std::vector<std::string> opened_uris;
    std::optional<std::string> open_uri_failure;
    // Empty until exit is called, which keeps exit(0) apart from no exit.
    std::optional<int> exit_status;

    Result<void> open_uri(std::string const& uri) override
    {
        // A refused address is not added to `opened_uris`.
        if (open_uri_failure)
            return error(*open_uri_failure);
        opened_uris.push_back(uri);
        return {};
    }
    void notify(std::string const& body) override { notifications.push_back(body); }
    std::vector<std::string> notifications;
    void exit(int status) override { exit_status = status; }
    // The parameter hides the field of the same name, hence `this->`.
    void restart(std::vector<std::string> successor) override { this->successor = std::move(successor); }
    std::optional<std::vector<std::string>> successor;
};

// The fakes of the main thread, events, windows, clipboard and window geometry, set on one App.
struct FakeHost {
    InlineMainThread main_thread;
    FakeEvents events;
    FakeWindows windows;
    FakeClipboard clipboard;
    // Shares the `windows` member, which must be declared first so that it is built before and
    // destroyed after this one.
    FakeDesktopWindows desktop_windows { windows };
    FakeDesktop desktop;
    FakeGlobalShortcut global_shortcut;
    FakeTray tray;

    void attach(App& app)
    {
        app.desktop = &desktop;
        app.global_shortcut = &global_shortcut;
        app.tray = &tray;
        app.main_thread = &main_thread;
        app.events = &events;
        app.windows = &windows;
        app.clipboard = &clipboard;
        app.desktop_windows = &desktop_windows;
    }
};

} // namespace lumvexa::testing
