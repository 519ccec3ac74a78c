#include "host/asset_scheme.h"

#include "core/files.h"
#include "core/path_text.h"
#include "host/gobject.h"
#include "image_core/preview.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// A file served whole, from its first byte to the size it had when it was checked: a file that grows
// meanwhile (a download still being written) is served no further.
struct LumvexaCheckedFileStream {
    // Must stay the first member: GObject casts between this struct and its parent by address.
    GInputStream parent;
    int fd;
    goffset offset;
    goffset size;
};

struct LumvexaCheckedFileStreamClass {
    GInputStreamClass parent;
};

// The macro refers to the _init and _class_init functions below by name, so renaming them means
// renaming the prefix here.
G_DEFINE_TYPE(LumvexaCheckedFileStream, lumvexa_checked_file_stream, G_TYPE_INPUT_STREAM)

static gssize lumvexa_checked_file_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error)
{
    auto* self = reinterpret_cast<LumvexaCheckedFileStream*>(stream);
    if (g_cancellable_set_error_if_cancelled(cancellable, error))
        return -1;
    // With size 100 and offset 96, a request for 4096 bytes becomes 4; at offset 100 it becomes 0,
    // and a read of 0 tells GIO the stream has ended. A file that shrank meanwhile ends early the
    // same way.
    gsize const wanted = std::min<guint64>(count, guint64(self->size - self->offset));
    // pread is given the offset, so it does not matter where earlier readers of the descriptor
    // left its position.
    ssize_t read;
    do
        read = ::pread(self->fd, buffer, wanted, self->offset);
    while (read < 0 && errno == EINTR);
    if (read < 0) {
        // Saved first, because the GLib calls that follow may change errno.
        int const code = errno;
        g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
        return -1;
    }
    self->offset += read;
    return read;
}

static gboolean lumvexa_checked_file_stream_close(GInputStream* stream, GCancellable*, GError**)
{
    auto* self = reinterpret_cast<LumvexaCheckedFileStream*>(stream);
    // Setting -1 keeps a second close from hitting a descriptor number that was reused since.
    // GInputStream closes itself when its last reference goes, so dropping the stream is enough to
    // free the descriptor.
    if (self->fd >= 0)
        ::close(std::exchange(self->fd, -1));
    return TRUE;
}

static void lumvexa_checked_file_stream_class_init(LumvexaCheckedFileStreamClass* type)
{
    type->parent.read_fn = lumvexa_checked_file_stream_read;
    type->parent.close_fn = lumvexa_checked_file_stream_close;
}

static void lumvexa_checked_file_stream_init(LumvexaCheckedFileStream* self)
{
    // GObject zeroes new instances, and 0 is a valid descriptor: without this, a stream dropped
    // before it got its file would close standard input.
    self->fd = -1;
}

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

void refuse(WebKitURISchemeRequest* request, int status, char const* reason)
{
    GObjectPtr<GInputStream> const empty(g_memory_input_stream_new());
    finish(request, empty.get(), 0, status, reason, "text/plain; charset=utf-8");
}

void forbid(WebKitURISchemeRequest* request)
{
    refuse(request, 403, "Forbidden");
}

// `allowed` false gives 403, `allowed` without a body 422, and both together 200. The worker fills
// it in and must leave it alone once the task has returned, since `answer` may then be reading it.
struct AssetJob {
    AssetScope scope;
    std::string requested;
    // The box of a scaled-down copy asked for with the query value lumvexaFit; 0 for the file.
    uint32_t fit { 0 };
    bool allowed { false };
    std::optional<AssetBody> body;
};

void answer(GObject*, GAsyncResult* result, gpointer request_data)
{
    // Takes over the reference `serve` added for the task, so the request is released on every way
    // out.
    GObjectPtr<WebKitURISchemeRequest> const request(WEBKIT_URI_SCHEME_REQUEST(request_data));
    auto& job = *static_cast<AssetJob*>(g_task_get_task_data(G_TASK(result)));
    if (!job.allowed)
        return forbid(request.get());
    if (!job.body)
        return refuse(request.get(), 422, "Image Cannot Be Shown");
    finish(request.get(), job.body->stream.get(), job.body->size, 200, "OK", job.body->mime.c_str());
}

void serve(WebKitURISchemeRequest* request, gpointer scope_data)
{
    // The path arrives still percent-encoded and without the query; of the query only lumvexaFit counts.
    char const* uri = webkit_uri_scheme_request_get_uri(request);
    GCharPtr const decoded(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
    // Decoding yields null for an invalid percent escape; relative paths are refused as well.
    if (!g_str_has_prefix(uri, "asset://localhost/") || !decoded || decoded.get()[0] != '/')
        return forbid(request);
    // The checks and the open touch the disk: a worker does them, the main thread answers.
    GObjectPtr<GTask> const task(g_task_new(nullptr, nullptr, answer, g_object_ref(request)));
    // The worker gets its own copy of the scope. The task deletes the job when it goes away
    // itself; it outlives this function because the running thread holds a reference.
    g_task_set_task_data(task.get(),
        new AssetJob { *static_cast<AssetScope const*>(scope_data), decoded.get(), preview_box(uri), false, std::nullopt },
        [](gpointer job) { delete static_cast<AssetJob*>(job); });
    g_task_run_in_thread(task.get(), [](GTask* task, gpointer, gpointer data, GCancellable*) {
        auto& job = *static_cast<AssetJob*>(data);
        // Moved out of the job before the task returns, so that the check can run here without
        // sharing the job with `answer`.
        std::unique_ptr<image_core::PixelCheck> check;
        if (auto opened = open_asset(job.requested, job.scope)) {
            job.allowed = true;
            job.body = asset_body(std::move(*opened), job.fit);
            if (job.body)
                check = std::move(job.body->check);
        }
        g_task_return_boolean(task, TRUE);
        // While the web view decodes the file.
        if (check)
            check->run();
    });
}

// Whether the resolved path `canonical` lies in the application's cache folder.
bool in_cache_folder(char const* canonical)
{
    // Resolved as well, since `canonical` has no links left: a cache folder reached through a link
    // would otherwise never match. realpath allocates with malloc, hence the GFree deleter.
    GCharPtr const folder(realpath(app_cache_dir().c_str(), nullptr), GFree {});
    return folder && path_starts_with(canonical, folder.get());
}

} // namespace

uint32_t preview_box(char const* uri)
{
    char const* query = std::strchr(uri, '?');
    if (!query)
        return 0;
    GHashTable* params = g_uri_parse_params(query + 1, -1, "&", G_URI_PARAMS_NONE, nullptr);
    if (!params)
        return 0;
    auto const* value = static_cast<char const*>(g_hash_table_lookup(params, "lumvexaFit"));
    guint64 box = 0;
    // Only a plain decimal number from 1 to the maximum counts. A missing value, "0", "12px" or a
    // larger number gives 0, which asks for the file itself.
    bool const parsed = value && g_ascii_string_to_unsigned(value, 10, 1, image_core::MAX_PREVIEW_BOX, &box, nullptr);
    g_hash_table_unref(params);
    return parsed ? uint32_t(box) : 0;
}

std::optional<AssetFile> open_asset(std::string const& requested, AssetScope const& scope)
{
    // Asked before anything touches the disk, so a path outside the scope is not even resolved.
    if (!scope(requested))
        return std::nullopt;
    // Links resolved: what is finally read must pass the test too, so no link opens other files.
    GCharPtr const canonical(realpath(requested.c_str(), nullptr), GFree {});
    if (!canonical || !scope(canonical.get()))
        return std::nullopt;
    // A link put at this path after it was resolved is not followed.
    auto file = open_regular_file(canonical.get(), FollowLinks::No);
    if (!file)
        return std::nullopt;
    struct stat facts { };
    // Asked of the open descriptor, not the path, so the size belongs to the very file that will
    // be read; it becomes the limit of the stream.
    if (::fstat(file->get(), &facts) != 0)
        return std::nullopt;
    gboolean uncertain = FALSE;
    // Without data to look at, the type is guessed from the file name alone.
    GCharPtr const type(g_content_type_guess(canonical.get(), nullptr, 0, &uncertain));
    GCharPtr const mime(g_content_type_get_mime_type(type.get()));
    return AssetFile { file.release_value(), int64_t(facts.st_size), mime ? mime.get() : "application/octet-stream", in_cache_folder(canonical.get()) };
}

std::optional<AssetBody> asset_body(AssetFile file, uint32_t fit)
{
    // Three outcomes: nothing, which becomes the 422 answer; an encoded copy in memory; or word
    // that the file can be sent as it is.
    auto shown = image_core::image_for_web_view(file.file.get(), fit);
    if (!shown)
        return std::nullopt;
    if (auto* copy = std::get_if<image_core::EncodedPreview>(&*shown)) {
        gint64 const size = gint64(copy->size);
        // The bytes object takes over the buffer and later frees it with g_free. The stream holds
        // its own reference, so the unref below leaves it as the only owner.
        GBytes* owned = g_bytes_new_take(copy->data.release(), copy->size);
        AssetBody body { GObjectPtr<GInputStream>(g_memory_input_stream_new_from_bytes(owned)), size, std::move(copy->mime), nullptr };
        g_bytes_unref(owned);
        return body;
    }
    // Has to come before the release below, after which `file.file` no longer holds the
    // descriptor. Files from the application's own cache folder get no check.
    auto check = file.made_here ? nullptr : std::make_unique<image_core::PixelCheck>(file.file.get());
    auto* whole = static_cast<LumvexaCheckedFileStream*>(g_object_new(lumvexa_checked_file_stream_get_type(), nullptr));
    whole->fd = file.file.release();
    whole->size = file.size;
    return AssetBody { GObjectPtr<GInputStream>(G_INPUT_STREAM(whole)), file.size, std::move(file.mime), std::move(check) };
}

void register_asset_scheme(WebKitWebContext* context, AssetScope scope)
{
    // On the heap because requests arrive long after this call; WebKit runs the given function to
    // delete it when the registration ends.
    auto* stored = new AssetScope(std::move(scope));
    webkit_web_context_register_uri_scheme(context, "asset", serve, stored, [](gpointer data) { delete static_cast<AssetScope*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");
}

} // namespace lumvexa::host
