#include "image_core/checked_source.h"

#include "image_core/decoded_image.h"
#include "image_core/image_failure.h"
#include "image_core/orientation.h"

#include <string_view>

namespace lumvexa::image_core {

namespace {

// The size and orientation of the header read into `opened` from `fd`, within the pixel limit.
Result<void> check_header(CheckedImage& opened, int fd)
{
    auto& checked = opened.checked;
    checked.width = uint64_t(opened.image->Xsize);
    checked.height = uint64_t(opened.image->Ysize);
    checked.orientation = orientation_of(opened.image.get());
    if (checked.width == 0 || checked.height == 0)
        return error("invalid image dimensions");
    auto const declared = declared_size(checked.format, fd, opened.image.get());
    return check_pixel_limit(declared.width, declared.height);
}

Result<CheckedImage> read_with_source(int fd, ImageFormat format)
{
    CheckedImage opened;
    auto& checked = opened.checked;
    checked.format = format;
    checked.source.reset(vips_source_new_from_descriptor(fd));
    if (!checked.source)
        return error(take_vips_error());
    // libvips decodes with the loader it finds itself: it must be the one of the detected format.
    char const* found = vips_foreign_find_load_source(checked.source.get());
    if (!found || std::string_view(vips_nickname_find(g_type_from_name(found))) != source_loader(format))
        return error(take_vips_error("the content does not match its format"));
    opened.image.reset(load_source(format, checked.source.get()));
    if (!opened.image)
        return error(take_vips_error("cannot open the image"));
    TRY(check_header(opened, fd));
    return opened;
}

Result<CheckedImage> read_whole(int fd, ImageFormat format)
{
    CheckedImage opened;
    opened.checked.format = format;
    opened.image.reset(load_image(format, fd));
    if (!opened.image)
        return error(take_vips_error("cannot open the image"));
    TRY(check_header(opened, fd));
    return opened;
}

// The image read by `read` in its decode turn. A large image waits for its turn holding nothing of
// its decoder, whose header may hold the whole file (a GIF's does): with several waiting, that
// would add up. Its header is read again once the turn is its own.
Result<CheckedImage> in_decode_turn(Result<CheckedImage> (*read)(int, ImageFormat), int fd, ImageFormat format, DecodeUrgency urgency)
{
    auto opened = TRY(read(fd, format));
    uint64_t const pixels = opened.checked.width * opened.checked.height;
    if (pixels <= LARGE_DECODE_PIXELS)
        return opened;
    opened = CheckedImage {};
    auto turn = DecodeTurn::wait(pixels, urgency);
    opened = TRY(read(fd, format));
    opened.checked.turn = std::move(turn);
    return opened;
}

} // namespace

Result<CheckedImage> open_checked_image(int fd, DecodeUrgency urgency)
{
    ensure_vips();
    auto const format = format_at_start(fd);
    if (!format)
        return error("unknown image format");
    auto opened = TRY(in_decode_turn(source_loader(*format) ? read_with_source : read_whole, fd, *format, urgency));
    if (*format == ImageFormat::Tiff)
        opened.checked.reduced = reduced_first_page_images(fd);
    return opened;
}

} // namespace lumvexa::image_core
