#include "host/app_scheme.h"

#include "host/gobject.h"

#include <string>

namespace lumvexa::host {

namespace {

void finish(WebKitURISchemeRequest* request, GInputStream* body, gint64 size, int status, char const* reason,
    char const* mime, std::string_view policy)
{
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, size);
    webkit_uri_scheme_response_set_status(response, status, reason);
    webkit_uri_scheme_response_set_content_type(response, mime);
    // fetch() sees the type only through the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime);
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(policy).c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The response takes over the headers, so only the response itself is released below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void serve(WebKitURISchemeRequest* request, gpointer policy_data)
{
    auto const& policy = *static_cast<std::string_view const*>(policy_data);
    char const* uri = webkit_uri_scheme_request_get_uri(request);
    GCharPtr const path(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
    // The path is null when it holds an invalid percent escape; that and any other host end in the
    // 404 below.
    EmbeddedAsset const* asset = path && g_str_has_prefix(uri, "app://localhost/") ? find_embedded_asset(path.get()) : nullptr;
    if (!asset) {
        static constexpr char NOT_FOUND[] = "Not Found";
        // One less than sizeof leaves out the closing NUL: 9 bytes are sent, not 10.
        GObjectPtr<GInputStream> const body(g_memory_input_stream_new_from_data(NOT_FOUND, sizeof NOT_FOUND - 1, nullptr));
        finish(request, body.get(), sizeof NOT_FOUND - 1, 404, "Not Found", "text/plain; charset=utf-8", policy);
        return;
    }
    // WebKit does not decode Content-Encoding on custom schemes: inflate here. The bytes are static.
    GObjectPtr<GInputStream> const packed(g_memory_input_stream_new_from_data(asset->gzip.data(), gssize(asset->gzip.size()), nullptr));
    GObjectPtr<GZlibDecompressor> const inflater(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP));
    GObjectPtr<GInputStream> const body(g_converter_input_stream_new(packed.get(), G_CONVERTER(inflater.get())));
    std::string const mime(asset->mime);
    // The length must be that of the inflated bytes the stream yields, not that of the gzip data.
    finish(request, body.get(), gint64(asset->size), 200, "OK", mime.c_str(), policy);
}

} // namespace

// Compares whole paths byte for byte, so letter case and a trailing slash count.
EmbeddedAsset const* find_embedded_asset(std::string_view path)
{
    if (path == "/")
        path = "/index.html";
    // Taken by reference, since the address of the entry itself is returned.
    for (auto const& asset : embedded_assets()) {
        if (asset.path == path)
            return &asset;
    }
    return nullptr;
}

void register_app_scheme(WebKitWebContext* context, std::string_view policy)
{
    // The view keeps a pointer: the policy is a constant of the program.
    static std::string_view stored;
    // There is one slot for the program, so a later call changes the policy for contexts
    // registered earlier too.
    stored = policy;
    webkit_web_context_register_uri_scheme(context, "app", serve, &stored, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

} // namespace lumvexa::host
