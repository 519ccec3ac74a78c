#pragma once

// libvips as the rest of the code sees it: one start-up, one owner type for images, the step that
// replaces an image, and the error text of the last failed call.

#include "core/glib_memory.h"
#include "core/result.h"

#include <vips/vips.h>

#include <cstdint>
#include <functional>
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

// Computes the whole of `image` in the calling thread, top to bottom, handing each band of rows to
// `take` (the region holds the rectangle). libvips' own sinks run a thread pool that can drop a
// decoder's error now and then, so a damaged file would sometimes read as whole; this answers every
// error, with libvips' text.
[[nodiscard]] Result<void> compute_rows(VipsImage* image, std::function<void(VipsRegion*, VipsRect const&)> const& take);

inline constexpr char const* NO_MEMORY_FOR_PIXELS = "out of memory for the image's pixels";

// The pixels of `image`, computed with compute_rows into one buffer of packed rows. Fails with
// NO_MEMORY_FOR_PIXELS when the buffer cannot be had, else with compute_rows' text.
[[nodiscard]] Result<std::unique_ptr<uint8_t, GFree>> compute_pixels(VipsImage* image);

// The bytes of the blob field `name` of `image` (a colour profile, EXIF, XMP), as long as the image
// lives; empty when it has none.
[[nodiscard]] std::string_view blob_field(VipsImage* image, char const* name);

// Takes and clears libvips' error buffer, trimmed; `fallback` when it was empty.
[[nodiscard]] std::string take_vips_error(std::string_view fallback = "image operation failed");

} // namespace lumvexa::image_core
