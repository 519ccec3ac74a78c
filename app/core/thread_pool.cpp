#include "core/thread_pool.h"

#include <cstdio>
#include <exception>
#include <pthread.h>

namespace lumvexa {

ThreadPool::ThreadPool(size_t threads, char const* name)
{
    m_threads.reserve(threads);
    for (size_t i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { run(); });
        pthread_setname_np(m_threads.back().native_handle(), name);
    }
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void ThreadPool::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

size_t ThreadPool::default_size()
{
    size_t const cores = std::thread::hardware_concurrency();
    return std::max<size_t>(8, cores * 2);
}

void ThreadPool::run() noexcept
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job();
        } catch (std::exception const& e) {
            std::fprintf(stderr, "worker: job failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "worker: job failed\n");
        }
    }
}

} // namespace lumvexa
