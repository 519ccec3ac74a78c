/*
 * Answers two questions about an image path: what picture it holds, and which file it is, the
 * second without reading it as an image. Both handlers first ask for access to the path and probe
 * it, and go on only if the probe succeeds.
 */
#include "commands/metadata/metadata_commands.h"

#include "commands/metadata/image_info.h"
#include "file_access/file_signature.h"
#include "file_access/security_scope.h"

namespace lumvexa {

namespace {

Result<Json> get_metadata(CommandCall const& call)
{
    fs::path const path = call.args.required<std::string>("path");
    static_cast<void>(start_security_scoped_access(path));
    if (!probe_image_file(path))
        return error("Unsupported image file");
    auto info = read_image_info(path);
    if (!info)
        return error("Failed to read metadata");
    // A picture that was refused still gets a record here, as a failure inside `info` is not an
    // error of this command.
    return Json(build_image_metadata(std::move(*info)));
}

Result<Json> get_file_identity(CommandCall const& call)
{
    auto const path_text = call.args.required<std::string>("path");
    fs::path const path = path_text;
    static_cast<void>(start_security_scoped_access(path));
    auto const probe = probe_image_file(path);
    if (!probe)
        return error("Unsupported image file");
    // Looked up for links only; a link for which no target is found gives null, like a plain file.
    auto const target = probe->is_symlink ? canonical_link_target(path) : std::nullopt;
    Json identity;
    identity["path"] = path_text;
    identity["file_size"] = uint64_t(probe->metadata.st_size);
    identity["modified"] = format_time_label(probe->metadata.st_mtim);
    // Sent as text: a value such as 1700000000000000000 is past 2^53, beyond which a JavaScript
    // number is not exact.
    identity["modified_unix_nanos"] = unix_nanos_text(probe->metadata.st_mtim);
    identity["content_signature"] = build_file_signature(path, *probe);
    identity["is_symlink"] = probe->is_symlink;
    identity["symlink_target_path"] = target ? Json(*target) : Json(nullptr);
    return Json(identity);
}

constexpr CommandSpec COMMANDS[] = {
    { "get_metadata", Runs::BlockingPool, get_metadata },
    { "get_file_identity", Runs::BlockingPool, get_file_identity },
};

} // namespace

std::span<CommandSpec const> metadata_commands() { return COMMANDS; }

} // namespace lumvexa
