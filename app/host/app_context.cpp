/*
 * Puts together the fixed window description and page policy, either directly or on a short-lived
 * thread with a stack of a chosen size. That thread writes its result into a local variable of the
 * function that waits for it.
 */
#include "host/app_context.h"

#include "core/text.h"

#include <pthread.h>

namespace lumvexa::host {

namespace {

// The release policy: no development-server origins and no 'unsafe-eval'.
constexpr std::string_view CONTENT_SECURITY_POLICY = "default-src 'self' 'unsafe-inline'; "
                                                     "script-src 'self' 'unsafe-inline'; "
                                                     "connect-src 'self'; "
                                                     "img-src 'self' asset: data: blob:; "
                                                     "style-src 'self' 'unsafe-inline'; "
                                                     "font-src 'self' data:;";

// The error text below names this size in words, so change both together.
constexpr size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

void* build_on_thread(void* out)
{
    *static_cast<AppContext*>(out) = build_app_context();
    return nullptr;
}

} // namespace

AppContext build_app_context()
{
    // The policy is a view of a string constant, so copies of the context stay valid for the whole
    // run.
    return AppContext {
        .main_window = WindowSpec {
            .label = "main",
            .url = "index.html",
            .title = "Lumvexa",
            .width = 1280,
            .height = 800,
            .min_width = 800,
            .min_height = 600,
            .visible = false,
        },
        .content_security_policy = CONTENT_SECURITY_POLICY,
    };
}

Result<AppContext> build_app_context_on_own_thread()
{
    AppContext context;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int status = pthread_attr_setstacksize(&attributes, CONTEXT_THREAD_STACK);
    pthread_t thread;
    // The pthread functions return the error number instead of setting errno; a refused stack size
    // skips the creation and is reported the same way.
    if (status == 0)
        status = pthread_create(&thread, &attributes, build_on_thread, &context);
    pthread_attr_destroy(&attributes);
    if (status != 0)
        return error("unable to create thread with 8MiB stack: " + system_error_text(status));
    pthread_setname_np(thread, "app-context");
    // The thread writes to `context` on this stack, so returning before the join would leave it a
    // dangling pointer.
    pthread_join(thread, nullptr);
    return context;
}

} // namespace lumvexa::host
