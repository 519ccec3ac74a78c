#include "host/main_loop.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <gtk/gtk.h>
#include <memory>
#include <mutex>
#include <thread>

namespace lumvexa::host {

namespace {

std::thread::id g_main_thread;
int g_exit_status = 0;

// What threads waiting in run_and_wait look at: their job's progress, and whether the loop ended.
std::mutex g_waits_mutex;
std::condition_variable g_waits_changed;
bool g_loop_ended = false;

void note_loop_ended(bool ended)
{
    std::lock_guard const lock(g_waits_mutex);
    g_loop_ended = ended;
    g_waits_changed.notify_all();
}

gboolean run_job(gpointer data)
{
    try {
        (*static_cast<std::function<void()>*>(data))();
    } catch (std::exception const& e) {
        std::fprintf(stderr, "main loop: a job failed: %s\n", e.what());
    }
    return G_SOURCE_REMOVE;
}

void delete_job(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

void MainLoop::adopt_current_thread()
{
    g_main_thread = std::this_thread::get_id();
}

bool MainLoop::is_main_thread()
{
    return std::this_thread::get_id() == g_main_thread;
}

void MainLoop::post(std::function<void()> job)
{
    // The default priority keeps posted jobs in order with each other and ahead of redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_job, new std::function<void()>(std::move(job)), delete_job);
}

void MainLoop::post_when_idle(std::function<void()> job)
{
    g_idle_add_full(G_PRIORITY_LOW, run_job, new std::function<void()>(std::move(job)), delete_job);
}

void MainLoop::post_after(std::chrono::milliseconds delay, std::function<void()> job)
{
    g_timeout_add_full(G_PRIORITY_DEFAULT, guint(delay.count()), run_job, new std::function<void()>(std::move(job)), delete_job);
}

void MainLoop::run_on_main(std::function<void()> job)
{
    if (is_main_thread())
        job();
    else
        post(std::move(job));
}

bool MainLoop::run_and_wait(std::function<void()> const& job)
{
    if (is_main_thread()) {
        job();
        return true;
    }
    // Shared with the posted job, which outlives this call when the loop ends before it.
    struct Progress {
        bool started = false;
        bool done = false;
        bool abandoned = false;
    };
    auto const progress = std::make_shared<Progress>();
    {
        std::lock_guard const lock(g_waits_mutex);
        if (g_loop_ended)
            return false;
    }
    post([progress, &job] {
        {
            std::lock_guard const lock(g_waits_mutex);
            if (progress->abandoned)
                return;
            progress->started = true;
        }
        struct Done {
            Progress& progress;
            ~Done()
            {
                std::lock_guard const lock(g_waits_mutex);
                progress.done = true;
                g_waits_changed.notify_all();
            }
        } const signal { *progress };
        job();
    });
    std::unique_lock lock(g_waits_mutex);
    // A job that has started runs to its end: `job` is only ours until then.
    g_waits_changed.wait(lock, [&] { return progress->done || (g_loop_ended && !progress->started); });
    progress->abandoned = !progress->done;
    return progress->done;
}

int MainLoop::run()
{
    note_loop_ended(false);
    gtk_main();
    note_loop_ended(true);
    return g_exit_status;
}

void MainLoop::quit(int status)
{
    run_on_main([status] {
        g_exit_status = status;
        if (gtk_main_level() > 0)
            gtk_main_quit();
    });
}

} // namespace lumvexa::host
