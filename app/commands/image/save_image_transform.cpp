#include "commands/image/save_image_transform.h"

#include "core/files.h"
#include "file_access/file_signature.h"
#include "file_access/image_file.h"
#include "file_access/security_scope.h"
#include "image_core/decoded_image.h"
#include "image_core/encode.h"

#include <sys/stat.h>

namespace lumvexa {

namespace {

using image_core::DecodedImage;
using image_core::replace;
using image_core::take_vips_error;
using image_core::VipsImagePtr;

struct Turn {
    int degrees { 0 };
    bool flip_horizontal { false };
    bool flip_vertical { false };
};

// The turn that shows a picture stored with EXIF orientation `orientation` upright.
Turn upright_turn(int orientation)
{
    switch (orientation) {
    case 2: return { 0, true, false };
    case 3: return { 180, false, false };
    case 4: return { 180, true, false };
    case 5: return { 90, true, false };
    case 6: return { 90, false, false };
    case 7: return { 270, true, false };
    case 8: return { 270, false, false };
    default: return {};
    }
}

bool apply(VipsImagePtr& image, Turn const& turn)
{
    static constexpr VipsAngle ANGLES[] = { VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180, VIPS_ANGLE_D270 };
    if (turn.degrees != 0 && !replace(image, [&](VipsImage* in, VipsImage** out) { return vips_rot(in, out, ANGLES[turn.degrees / 90], nullptr); }))
        return false;
    if (turn.flip_horizontal && !replace(image, [](VipsImage* in, VipsImage** out) { return vips_flip(in, out, VIPS_DIRECTION_HORIZONTAL, nullptr); }))
        return false;
    if (turn.flip_vertical && !replace(image, [](VipsImage* in, VipsImage** out) { return vips_flip(in, out, VIPS_DIRECTION_VERTICAL, nullptr); }))
        return false;
    return true;
}

Result<DecodedImage> apply_turns(DecodedImage const& image, std::initializer_list<Turn> turns)
{
    auto wrapped = TRY(image_core::wrap_decoded(image));
    for (auto const& turn : turns) {
        if (!apply(wrapped, turn))
            return error(take_vips_error());
    }
    size_t size = 0;
    auto* memory = static_cast<uint8_t*>(vips_image_write_to_memory(wrapped.get(), &size));
    if (!memory)
        return error(take_vips_error());
    DecodedImage turned { uint32_t(wrapped->Xsize), uint32_t(wrapped->Ysize), image.layout, {} };
    turned.pixels.reset(memory);
    return turned;
}

} // namespace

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

    auto const stored_format = TRY(image_core::detect_format(target));
    if (!stored_format)
        return error("The image format could not be determined");
    auto source = TRY(image_core::ImageSource::open(target, *stored_format));
    if (source.pages() > 1)
        return error("Images with several frames or pages cannot be rotated or flipped");
    auto const decoded = TRY(source.decode());
    auto const turned = TRY(apply_turns(decoded, { upright_turn(source.orientation()), Turn { degrees, request.flip_horizontal, request.flip_vertical } }));
    auto const bytes = TRY(image_core::encode_image(turned, *format, SAVED_JPEG_QUALITY));
    return write_file_atomic(target, bytes, Flush::Yes, ".tmp", facts.st_mode & 07777);
}

} // namespace lumvexa
