/*
 * Starts a thread, detaches it at once and catches whatever its body throws, since an exception
 * leaving a thread function would end the process.
 */
#include "core/detached_thread.h"

#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

namespace lumvexa {

Result<void> start_detached_thread(std::string_view name, std::function<void()> body)
{
    try {
        // The name is copied because the caller's text may be gone while the thread still runs.
        std::thread([name = std::string(name), body = std::move(body)] {
            try {
                body();
            } catch (std::exception const& e) {
                std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
            } catch (...) {
                std::fprintf(stderr, "%s: unknown failure\n", name.c_str());
            }
        }).detach();
        return {};
    } catch (std::system_error const& e) {
        return error("Failed to start " + std::string(name) + ": " + e.what());
    }
}

} // namespace lumvexa
