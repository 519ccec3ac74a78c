#include "image_core/checked_source.h"

#include "image_core/decoded_image.h"
#include "image_core/image_failure.h"
#include "image_core/orientation.h"

#include <string_view>

namespace lumvexa::image_core {

namespace {

// The size and orientation of the header read into `header`, within the pixel limit; then the
// decode turn.
Result<void> check_header(CheckedSource& checked, VipsImage* header, DecodeUrgency urgency)
{
    checked.width = uint64_t(header->Xsize);
    checked.height = uint64_t(header->Ysize);
    checked.orientation = orientation_of(header);
    if (checked.width == 0 || checked.height == 0)
        return error("invalid image dimensions");
    TRY(check_pixel_limit(checked.width, checked.height));
    checked.turn = DecodeTurn::wait(checked.width * checked.height, urgency);
    return {};
}

Result<CheckedImage> open_with_source(int fd, ImageFormat format, DecodeUrgency urgency)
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
    TRY(check_header(checked, opened.image.get(), urgency));
    return opened;
}

} // namespace

Result<CheckedSource> open_checked_source(int fd, DecodeUrgency urgency)
{
    ensure_vips();
    auto const format = format_at_start(fd);
    if (!format || !source_loader(*format))
        return error("no shrinking decoder for this file");
    return std::move(TRY(open_with_source(fd, *format, urgency)).checked);
}

Result<CheckedImage> open_checked_image(int fd, DecodeUrgency urgency)
{
    ensure_vips();
    auto const format = format_at_start(fd);
    if (!format)
        return error("unknown image format");
    if (source_loader(*format))
        return open_with_source(fd, *format, urgency);
    CheckedImage opened;
    opened.checked.format = *format;
    opened.image.reset(load_image(*format, fd));
    if (!opened.image)
        return error(take_vips_error("cannot open the image"));
    TRY(check_header(opened.checked, opened.image.get(), urgency));
    return opened;
}

} // namespace lumvexa::image_core
