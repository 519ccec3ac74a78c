#pragma once

// libvips as the rest of the code sees it: one start-up, one owner type for images, the step that
// replaces an image, and the error text of the last failed call.

#include <vips/vips.h>

#include <memory>
#include <string>
#include <string_view>

namespace lumvexa::image_core {

struct VipsImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using VipsImagePtr = std::unique_ptr<VipsImage, VipsImageUnref>;

// One libvips step that replaces `image`; false with libvips' error set when it fails.
template<typename Step>
bool replace(VipsImagePtr& image, Step step)
{
    VipsImage* out = nullptr;
    if (step(image.get(), &out) != 0)
        return false;
    image.reset(out);
    return true;
}

// Starts libvips once per process, with its operation cache off (a cached load would answer a
// file's old pixels after the file changed) and its untrusted operations blocked. Any thread.
void ensure_vips();

// Takes and clears libvips' error buffer, trimmed; `fallback` when it was empty.
[[nodiscard]] std::string take_vips_error(std::string_view fallback = "image operation failed");

} // namespace lumvexa::image_core
