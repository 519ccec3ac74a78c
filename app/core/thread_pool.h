#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumvexa {

// A fixed set of worker threads running posted jobs in order of arrival.
// Jobs must not throw; the pool catches and logs what escapes them.
class ThreadPool {
public:
    explicit ThreadPool(size_t threads, char const* name = "lumvexa-worker");
    ~ThreadPool();
    ThreadPool(ThreadPool const&) = delete;
    ThreadPool& operator=(ThreadPool const&) = delete;

    void post(std::function<void()> job);

    // Twice the cores, at least eight: command bodies block on files and decoders.
    static size_t default_size();

private:
    void run() noexcept;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping { false };
    std::vector<std::thread> m_threads;
};

} // namespace lumvexa
