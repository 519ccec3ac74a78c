#include "host/asset_scheme.h"

#include "core/files.h"
#include "host/gobject.h"

#include <cstdlib>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>

namespace lumvexa::host {

namespace {

void finish(WebKitURISchemeRequest* request, GInputStream* body, gint64 size, int status, char const* reason, char const* mime)
{
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, size);
    webkit_uri_scheme_response_set_status(response, status, reason);
    webkit_uri_scheme_response_set_content_type(response, mime);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime);
    // Canvases may read the pixels of an image served here.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void forbid(WebKitURISchemeRequest* request)
{
    GObjectPtr<GInputStream> const empty(g_memory_input_stream_new());
    finish(request, empty.get(), 0, 403, "Forbidden", "text/plain; charset=utf-8");
}

struct AssetJob {
    AssetScope scope;
    std::string requested;
    std::optional<AssetFile> opened;
};

void answer(GObject*, GAsyncResult* result, gpointer request_data)
{
    GObjectPtr<WebKitURISchemeRequest> const request(WEBKIT_URI_SCHEME_REQUEST(request_data));
    auto& job = *static_cast<AssetJob*>(g_task_get_task_data(G_TASK(result)));
    if (!job.opened)
        return forbid(request.get());
    GObjectPtr<GInputStream> const stream(g_unix_input_stream_new(job.opened->file.release(), TRUE));
    finish(request.get(), stream.get(), job.opened->size, 200, "OK", job.opened->mime.c_str());
}

void serve(WebKitURISchemeRequest* request, gpointer scope_data)
{
    // The path arrives still percent-encoded and without the query, which is ignored.
    char const* uri = webkit_uri_scheme_request_get_uri(request);
    GCharPtr const decoded(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
    if (!g_str_has_prefix(uri, "asset://localhost/") || !decoded || decoded.get()[0] != '/')
        return forbid(request);
    // The checks and the open touch the disk: a worker does them, the main thread answers.
    GObjectPtr<GTask> const task(g_task_new(nullptr, nullptr, answer, g_object_ref(request)));
    g_task_set_task_data(task.get(), new AssetJob { *static_cast<AssetScope const*>(scope_data), decoded.get(), std::nullopt },
        [](gpointer job) { delete static_cast<AssetJob*>(job); });
    g_task_run_in_thread(task.get(), [](GTask* task, gpointer, gpointer data, GCancellable*) {
        auto& job = *static_cast<AssetJob*>(data);
        if (auto opened = open_asset(job.requested, job.scope))
            job.opened.emplace(std::move(*opened));
        g_task_return_boolean(task, TRUE);
    });
}

} // namespace

std::optional<AssetFile> open_asset(std::string const& requested, AssetScope const& scope)
{
    if (!scope(requested))
        return std::nullopt;
    // Links resolved: what is finally read must pass the test too, so no link opens other files.
    GCharPtr const canonical(realpath(requested.c_str(), nullptr), GFree {});
    if (!canonical || !scope(canonical.get()))
        return std::nullopt;
    auto file = open_regular_file(canonical.get(), FollowLinks::No);
    if (!file)
        return std::nullopt;
    struct stat facts { };
    if (::fstat(file->get(), &facts) != 0)
        return std::nullopt;
    gboolean uncertain = FALSE;
    GCharPtr const type(g_content_type_guess(canonical.get(), nullptr, 0, &uncertain));
    GCharPtr const mime(g_content_type_get_mime_type(type.get()));
    return AssetFile { file.release_value(), int64_t(facts.st_size), mime ? mime.get() : "application/octet-stream" };
}

void register_asset_scheme(WebKitWebContext* context, AssetScope scope)
{
    auto* stored = new AssetScope(std::move(scope));
    webkit_web_context_register_uri_scheme(context, "asset", serve, stored, [](gpointer data) { delete static_cast<AssetScope*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");
}

} // namespace lumvexa::host
