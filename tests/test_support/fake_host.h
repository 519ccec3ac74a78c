#pragma once

// Fakes of the host's services for unit tests, one per facility: a test sets on App only those it
// uses. Posted jobs run at once, windows are a table of labels and visibility, events and calls
// are recorded, and exit is recorded instead of ending the process.

#include "command_interface/clipboard.h"
#include "command_interface/desktop.h"
#include "command_interface/events.h"
#include "command_interface/main_thread.h"
#include "command_interface/window_control.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumvexa::testing {

class InlineMainThread final : public MainThread {
public:
    void post(std::function<void()> job) override { job(); }
};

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
    void emit_all(std::string_view event, Json payload) override { emit_to("*", event, std::move(payload)); }

private:
    std::mutex m_mutex;
};

class FakeWindows final : public WindowControl {
public:
    // label -> visible.
    std::map<std::string, bool> visible;
    std::vector<std::string> operations; // "show main", "hide main", "focus main", "attention main"

    bool window_exists(std::string_view label) override
    {
        std::lock_guard const lock(m_mutex);
        return visible.contains(std::string(label));
    }
    bool is_window_visible(std::string_view label) override
    {
        std::lock_guard const lock(m_mutex);
        auto const it = visible.find(std::string(label));
        return it != visible.end() && it->second;
    }
    std::vector<std::string> window_labels() override
    {
        std::lock_guard const lock(m_mutex);
        std::vector<std::string> labels;
        for (auto const& [label, shown] : visible)
            labels.push_back(label);
        return labels;
    }
    void show_window(std::string_view label) override { operate("show", label, true); }
    void hide_window(std::string_view label) override { operate("hide", label, false); }
    void focus_window(std::string_view label) override { operate("focus", label); }
    void request_user_attention(std::string_view label) override { operate("attention", label); }

private:
    void operate(char const* what, std::string_view label, std::optional<bool> shown = std::nullopt)
    {
        std::lock_guard const lock(m_mutex);
        operations.push_back(std::string(what) + " " + std::string(label));
        auto const it = visible.find(std::string(label));
        if (it != visible.end() && shown)
            it->second = *shown;
    }

    std::mutex m_mutex;
};

// A clipboard whose answer the test sets.
class FakeClipboard final : public Clipboard {
public:
    Result<std::optional<ClipboardImageData>> answer { std::optional<ClipboardImageData> {} };
    Result<std::optional<ClipboardImageData>> read_image() override { return answer; }
};

class FakeDesktop final : public Desktop {
public:
    std::vector<std::string> opened_uris;
    std::optional<std::string> open_uri_failure;
    std::optional<int> exit_status;

    Result<void> open_uri(std::string const& uri) override
    {
        if (open_uri_failure)
            return error(*open_uri_failure);
        opened_uris.push_back(uri);
        return {};
    }
    void exit(int status) override { exit_status = status; }
};

} // namespace lumvexa::testing
