#include "host/main_loop.h"

#include <cstdio>
#include <exception>
#include <future>
#include <gtk/gtk.h>
#include <thread>

namespace lumvexa::host {

namespace {

std::thread::id g_main_thread;
int g_exit_status = 0;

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

void MainLoop::run_and_wait(std::function<void()> const& job)
{
    if (is_main_thread())
        return job();
    std::promise<void> done;
    post([&] {
        struct Done {
            std::promise<void>& done;
            ~Done() { done.set_value(); }
        } const signal { done };
        job();
    });
    done.get_future().wait();
}

int MainLoop::run()
{
    gtk_main();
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
