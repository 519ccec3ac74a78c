#pragma once

// A HostServices for unit tests: windows are a table of labels and visibility, events and window
// operations are recorded, posted jobs run at once, exit is recorded instead of ending the process.

#include "command_interface/host_services.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumvexa::testing {

// A clipboard whose answer the test sets.
class FakeClipboard final : public Clipboard {
public:
    Result<std::optional<ClipboardImageData>> answer { std::optional<ClipboardImageData> {} };
    Result<std::optional<ClipboardImageData>> read_image() override { return answer; }
};

class FakeHost final : public HostServices {
public:
    struct Event {
        std::string target; // a label, or "*" for every window
        std::string name;
        Json payload;
    };

    // Window table: label -> visible.
    std::map<std::string, bool> windows;
    std::vector<Event> events;
    std::vector<std::string> operations; // "show main", "hide main", "focus main", "attention main"
    std::vector<std::string> opened_uris;
    std::optional<std::string> open_uri_failure;
    std::optional<int> exit_status;

    void post(std::function<void()> job) override { job(); }
    void emit_to(std::string_view label, std::string_view event, Json payload) override
    {
        std::lock_guard const lock(m_mutex);
        events.push_back({ std::string(label), std::string(event), std::move(payload) });
    }
    void emit_all(std::string_view event, Json payload) override { emit_to("*", event, std::move(payload)); }

    bool window_exists(std::string_view label) override
    {
        std::lock_guard const lock(m_mutex);
        return windows.contains(std::string(label));
    }
    bool is_window_visible(std::string_view label) override
    {
        std::lock_guard const lock(m_mutex);
        auto const it = windows.find(std::string(label));
        return it != windows.end() && it->second;
    }
    std::vector<std::string> window_labels() override
    {
        std::lock_guard const lock(m_mutex);
        std::vector<std::string> labels;
        for (auto const& [label, visible] : windows)
            labels.push_back(label);
        return labels;
    }
    void show_window(std::string_view label) override { operate("show", label, true); }
    void hide_window(std::string_view label) override { operate("hide", label, false); }
    void focus_window(std::string_view label) override { operate("focus", label); }
    void request_user_attention(std::string_view label) override { operate("attention", label); }

    Result<void> open_uri(std::string const& uri) override
    {
        if (open_uri_failure)
            return error(*open_uri_failure);
        opened_uris.push_back(uri);
        return {};
    }
    void exit(int status) override { exit_status = status; }

    FakeClipboard fake_clipboard;
    Clipboard& clipboard() override { return fake_clipboard; }

private:
    void operate(char const* what, std::string_view label, std::optional<bool> visible = std::nullopt)
    {
        std::lock_guard const lock(m_mutex);
        operations.push_back(std::string(what) + " " + std::string(label));
        auto const it = windows.find(std::string(label));
        if (it != windows.end() && visible)
            it->second = *visible;
    }

    std::mutex m_mutex;
};

} // namespace lumvexa::testing
