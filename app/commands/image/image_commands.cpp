/*
 * Serves the image commands: it reads the JSON arguments of a call into a typed request, runs the
 * thumbnail or transform work and answers with JSON. Both thumbnail commands go through the same
 * argument check; one then keeps the JPEG in a file cache and answers with its path, the other
 * answers with the picture inside a data URL. TRY hands an error straight back to the caller.
 */
#include "commands/image/image_commands.h"

#include "commands/image/save_image_transform.h"
#include "commands/image/thumbnail.h"
#include "core/base64.h"
#include "core/files.h"
#include "file_access/file_signature.h"
#include "file_access/image_file.h"
#include "file_access/security_scope.h"

#include <sys/stat.h>

namespace lumvexa {

namespace {

struct ThumbnailRequest {
    fs::path path;
    uint32_t size;
};

// The path and the effective size (0 means the default); sizes above the bound are an argument
// error, so one call cannot ask for gigabytes.
Result<ThumbnailRequest> thumbnail_request(CommandCall const& call)
{
    ThumbnailRequest request { call.args.required<std::string>("path"), call.args.required<uint32_t>("size") };
    if (request.size > MAX_THUMBNAIL_SIZE)
        call.args.fail("size", "invalid value: integer `" + std::to_string(request.size) + "`, expected a thumbnail size from 1 to 1024");
    if (request.size == 0)
        request.size = DEFAULT_THUMBNAIL_SIZE;
    // Asked for before the file is first touched. Its result is dropped, as the stat below
    // decides.
    static_cast<void>(start_security_scoped_access(request.path));
    struct stat info;
    if (::stat(request.path.c_str(), &info) != 0)
        return error("File not found");
    if (!is_supported_image_file(request.path))
        return error("Unsupported image file");
    return request;
}

Result<Json> get_thumbnail_path(CommandCall const& call)
{
    auto const request = TRY(thumbnail_request(call));
    // The key is the file's signature with the effective size, so size 0 and the default size
    // share an entry.
    fs::path const cached = thumbnail_cache_path(compute_file_signature(request.path), request.size);
    struct stat info;
    if (::stat(cached.c_str(), &info) == 0)
        return Json(cached.string());
    auto const thumbnail = TRY(create_thumbnail(request.path, request.size));
    TRY(ensure_directory(cached.parent_path()));
    auto const jpeg = TRY(encode_thumbnail_jpeg(thumbnail));
    // Written atomically, so another call finds either no file or a whole one. No flush is needed,
    // since a lost thumbnail can be made again.
    TRY(write_file_atomic(cached, jpeg, Flush::No));
    return Json(cached.string());
}

Result<Json> get_thumbnail_data_url(CommandCall const& call)
{
    auto const request = TRY(thumbnail_request(call));
    auto const thumbnail = TRY(create_thumbnail(request.path, request.size));
    auto const jpeg = TRY(encode_thumbnail_jpeg(thumbnail));
    return Json("data:image/jpeg;base64," + base64_encode(jpeg));
}

Result<Json> save_image_transform_command(CommandCall const& call)
{
    // Filled by position: the order must match the struct's fields, and swapping the two flips
    // would still compile.
    SaveTransformRequest const request {
        call.args.required<std::string>("path"),
        call.args.required<int32_t>("rotationDeg"),
        call.args.required<bool>("flippedHorizontal"),
        call.args.required<bool>("flippedVertical"),
        call.args.optional<bool>("confirmSymlinkTarget").value_or(false),
        call.args.optional<std::string>("expectedSignature"),
    };
    TRY(save_image_transform(request));
    return Json(nullptr);
}

constexpr CommandSpec COMMANDS[] = {
    { "get_thumbnail_path", Runs::BlockingPool, get_thumbnail_path },
    { "get_thumbnail_data_url", Runs::BlockingPool, get_thumbnail_data_url },
    { "save_image_transform", Runs::BlockingPool, save_image_transform_command },
};

} // namespace

// The span points at a static array, so it stays valid for the whole run.
std::span<CommandSpec const> image_commands() { return COMMANDS; }

} // namespace lumvexa
