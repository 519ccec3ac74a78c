#include "host/asset_scheme.h"

#include "host/gobject.h"

#include <cstdlib>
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

void serve(WebKitURISchemeRequest* request, gpointer scope_data)
{
    auto const& scope = *static_cast<AssetScope const*>(scope_data);
    // The path arrives still percent-encoded and without the query, which is ignored.
    char const* uri = webkit_uri_scheme_request_get_uri(request);
    GCharPtr const decoded(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
    if (!g_str_has_prefix(uri, "asset://localhost/") || !decoded || decoded.get()[0] != '/')
        return forbid(request);
    std::string const requested(decoded.get());
    if (!scope(requested))
        return forbid(request);
    // Links resolved: what is finally read must pass the test too, so no link opens other files.
    GCharPtr const canonical(realpath(requested.c_str(), nullptr), GFree {});
    struct stat facts {};
    if (!canonical || !scope(canonical.get()) || stat(canonical.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return forbid(request);

    GObjectPtr<GFile> const file(g_file_new_for_path(canonical.get()));
    GObjectPtr<GFileInputStream> const stream(g_file_read(file.get(), nullptr, nullptr));
    if (!stream)
        return forbid(request);
    gboolean uncertain = FALSE;
    GCharPtr const type(g_content_type_guess(canonical.get(), nullptr, 0, &uncertain));
    GCharPtr const mime(g_content_type_get_mime_type(type.get()));
    finish(request, G_INPUT_STREAM(stream.get()), gint64(facts.st_size), 200, "OK", mime ? mime.get() : "application/octet-stream");
}

} // namespace

void register_asset_scheme(WebKitWebContext* context, AssetScope scope)
{
    auto* stored = new AssetScope(std::move(scope));
    webkit_web_context_register_uri_scheme(context, "asset", serve, stored, [](gpointer data) { delete static_cast<AssetScope*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");
}

} // namespace lumvexa::host
