#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumvexa {

// Worker threads running posted jobs in order of arrival. A worker starts when a job finds every
// started one busy, up to `max_threads`, and then stays: an idle program keeps no thread it never
// needed. Jobs must not throw; the pool catches and logs what escapes them.
class ThreadPool {
public:
    explicit ThreadPool(size_t max_threads, char const* name = "lumvexa-worker");
    ~ThreadPool();
    ThreadPool(ThreadPool const&) = delete;
    ThreadPool& operator=(ThreadPool const&) = delete;

    void post(std::function<void()> job);

    [[nodiscard]] size_t started_threads();

    // Twice the cores, at least eight: command bodies block on files and decoders.
    static size_t default_size();

private:
    void run() noexcept;

    size_t const m_max_threads;
    char const* const m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    size_t m_idle { 0 };
    bool m_stopping { false };
    std::vector<std::thread> m_threads;
};

} // namespace lumvexa
