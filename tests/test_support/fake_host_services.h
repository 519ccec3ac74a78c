#pragma once

// A HostServices that records what command bodies ask of the desktop. Posted jobs wait in
// `posted` until run_posted() runs them, as the main loop would.

#include "shell/host_services.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumvexa::testing {

class FakeHostServices final : public HostServices {
public:
    struct Event {
        std::string target; // a window label, or "*" for every window
        std::string name;
        Json payload;
    };

    void post(std::function<void()> job) override { posted.push_back(std::move(job)); }
    void emit_to(std::string_view label, std::string_view event, Json payload) override
    {
        events.push_back({ std::string(label), std::string(event), std::move(payload) });
    }
    void emit_all(std::string_view event, Json payload) override { events.push_back({ "*", std::string(event), std::move(payload) }); }
    void show_main_window() override { ++main_window_shown; }

    void run_posted()
    {
        auto jobs = std::exchange(posted, {});
        for (auto& job : jobs)
            job();
    }

    std::vector<std::function<void()>> posted;
    std::vector<Event> events;
    int main_window_shown { 0 };
};

} // namespace lumvexa::testing
