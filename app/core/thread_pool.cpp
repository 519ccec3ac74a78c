/*
 * Runs posted jobs on worker threads that are started only when the waiting ones cannot cover the
 * queue. Jobs are taken in posting order. The mutex guards the queue, the thread list, the idle
 * count and the stop flag, and destruction finishes the queued jobs before it returns.
 */
#include "core/thread_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <pthread.h>

namespace lumvexa {

// A limit of 0 is raised to 1, or no job would ever run.
ThreadPool::ThreadPool(size_t max_threads, char const* name)
    : m_max_threads(std::max<size_t>(1, max_threads))
    , m_name(name)
{
    m_threads.reserve(m_max_threads);
}

ThreadPool::~ThreadPool()
{
    {
        // Setting the flag under the lock keeps a worker from missing the wake-up between its
        // check and its sleep.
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
        // With one idle worker, a first job starts no thread; a second one queued before the first
        // is taken does.
        if (m_jobs.size() > m_idle && m_threads.size() < m_max_threads) {
            m_threads.emplace_back([this] { run(); });
            pthread_setname_np(m_threads.back().native_handle(), m_name);
        }
    }
    m_wake.notify_one();
}

size_t ThreadPool::started_threads()
{
    std::lock_guard lock(m_mutex);
    return m_threads.size();
}

size_t ThreadPool::default_size()
{
    // May be 0 when the count is unknown, which gives 8; 12 cores give 24.
    size_t const cores = std::thread::hardware_concurrency();
    return std::max<size_t>(8, cores * 2);
}

void ThreadPool::run() noexcept
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            --m_idle;
            // An empty queue here means the pool is stopping; while jobs remain, workers carry on.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The lock is released by now, so a job may post others. An exception must not leave this
        // noexcept function, or the program would terminate.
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
