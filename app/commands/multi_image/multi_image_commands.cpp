/*
 * Answers the same record as get_metadata for a local image path, but fails where that command
 * would answer a record with a reason in it.
 */
#include "commands/multi_image/multi_image_commands.h"

#include "commands/metadata/image_info.h"
#include "file_access/image_file.h"
#include "file_access/security_scope.h"

namespace lumvexa {

namespace {

Result<Json> load_local_multi_image(CommandCall const& call)
{
    fs::path const path = call.args.required<std::string>("path");
    static_cast<void>(start_security_scoped_access(path));
    if (!probe_image_file(path))
        return error("Unsupported image file");
    auto info = read_image_info(path);
    if (!info)
        return error("Failed to read image metadata");
    // Checked before the record is built: otherwise a refused picture would come back as a success
    // of 0 × 0.
    if (info->failure)
        return info->failure->as_error();
    return Json(build_image_metadata(std::move(*info)));
}

constexpr CommandSpec COMMANDS[] = {
    { "load_local_multi_image", Runs::BlockingPool, load_local_multi_image },
};

} // namespace

std::span<CommandSpec const> multi_image_commands() { return COMMANDS; }

} // namespace lumvexa
