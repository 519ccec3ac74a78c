#include "commands/image/save_image_transform.h"

#include "core/files.h"
#include "file_access/file_signature.h"
#include "file_access/image_file.h"
#include "file_access/security_scope.h"
#include "image_core/decoded_image.h"
#include "image_core/encode.h"
#include "image_core/orientation.h"

#include <sys/stat.h>

namespace lumvexa {

Result<void> save_image_transform(SaveTransformRequest const& request)
{
    static_cast<void>(start_security_scoped_access(request.path));
    struct stat facts;
    if (::stat(request.path.c_str(), &facts) != 0)
        return error("File not found");
    auto const probe = probe_image_file(request.path);
    if (!probe)
        return error("Path is not a supported image file");
    fs::path target = request.path;
    if (probe->is_symlink) {
        if (!request.confirm_symlink_target)
            return error("Saving a symlink image requires confirmation");
        auto const resolved = canonical_link_target(request.path);
        if (!resolved)
            return error("Cannot resolve symlink target");
        target = *resolved;
    }

    int degrees = request.rotation_degrees % 360;
    if (degrees < 0)
        degrees += 360;
    if (degrees % 90 != 0)
        return error("Rotation must be a multiple of 90 degrees");
    if (degrees == 0 && !request.flip_horizontal && !request.flip_vertical)
        return {};

    auto format = image_core::save_format_from_extension(target);
    if (!format)
        format = image_core::save_format_from_extension(request.path);
    if (!format)
        return error("Unsupported image format");

    // A file changed since it was shown would be turned as nobody saw it.
    if (request.expected_signature && *request.expected_signature != compute_file_signature(request.path))
        return error(FILE_CHANGED_SINCE_SHOWN);

    auto const stored_format = TRY(image_core::detect_format(target));
    if (!stored_format)
        return error("The image format could not be determined");
    auto source = TRY(image_core::ImageSource::open(target, *stored_format));
    if (source.pages() > 1)
        return error("Images with several frames or pages cannot be rotated or flipped");
    // What the viewer showed is what gets turned.
    auto const upright = TRY(source.decode_upright());
    auto const turned = TRY(image_core::apply_turn(upright, { degrees, request.flip_horizontal, request.flip_vertical }));
    auto metadata = source.metadata();
    if (image_core::swaps_sides(source.orientation()) != (degrees % 180 != 0))
        metadata.turn_across();
    auto const bytes = TRY(image_core::encode_image(turned, *format, SAVED_JPEG_QUALITY, metadata));
    // A save into this folder that was killed before its rename left its temporary file beside the
    // picture; one still being written by another process is younger than the abandonment age.
    remove_abandoned_temporary_files(target.parent_path(), ABANDONED_TEMPORARY_FILE_AGE_SECONDS, has_supported_image_name);
    return write_file_atomic(target, bytes, Flush::Yes, ".tmp", facts.st_mode & 07777);
}

} // namespace lumvexa
