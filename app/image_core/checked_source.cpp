#include "image_core/checked_source.h"

#include "image_core/decoded_image.h"
#include "image_core/image_failure.h"
#include "image_core/orientation.h"
#include "image_core/vips_handle.h"

#include <string_view>

namespace lumvexa::image_core {

Result<CheckedSource> open_checked_source(int fd)
{
    ensure_vips();
    auto const format = format_at_start(fd);
    char const* loader = format ? source_loader(*format) : nullptr;
    if (!loader)
        return error("no shrinking decoder for this file");
    CheckedSource checked;
    checked.format = *format;
    checked.source.reset(vips_source_new_from_descriptor(fd));
    if (!checked.source)
        return error(take_vips_error());
    // libvips decodes with the loader it finds itself: it must be the one of the detected format.
    char const* found = vips_foreign_find_load_source(checked.source.get());
    if (!found || std::string_view(vips_nickname_find(g_type_from_name(found))) != loader)
        return error(take_vips_error("the content does not match its format"));
    VipsImagePtr const header(load_source(*format, checked.source.get()));
    if (!header)
        return error(take_vips_error("cannot open the image"));
    checked.width = uint64_t(header->Xsize);
    checked.height = uint64_t(header->Ysize);
    checked.orientation = orientation_of(header.get());
    if (checked.width == 0 || checked.height == 0)
        return error("invalid image dimensions");
    TRY(check_pixel_limit(checked.width, checked.height));
    return checked;
}

} // namespace lumvexa::image_core
