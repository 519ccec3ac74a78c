#include "image_core/vips_handle.h"

#include "core/huge_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace lumvexa::image_core {

void ensure_vips()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("lumvexa") != 0) {
            std::fprintf(stderr, "image: libvips failed to start: %s\n", vips_error_buffer());
            std::abort();
        }
        vips_cache_set_max(0);
        // The application runs its image jobs side by side on its own workers. Within one job the
        // decoders read in order, so more libvips threads per pipeline only add overhead (about a
        // third more processor time for a scaled copy of a camera JPEG).
        vips_concurrency_set(1);
        // Only the decoders the application names may run; ImageMagick is allowed back for BMP and
        // ICO alone, which the code asks for by name and never lets libvips pick by content. Its
        // encoder reads no outside data: saving BMP and ICO goes through it.
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoadMagickFile", FALSE);
        vips_operation_block_set("VipsForeignSaveMagickBuffer", FALSE);
        // Decoding limits are ours; libvips' own warnings about odd files are not for the user.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING, [](gchar const*, GLogLevelFlags, gchar const*, gpointer) {}, nullptr);
    });
}

Result<void> compute_rows(VipsImage* image, std::function<void(VipsRegion*, VipsRect const&)> const& take)
{
    // Bands of rows, not the whole image at once: a sequential decoder streams, memory stays small.
    constexpr int BAND_ROWS = 64;
    std::unique_ptr<VipsRegion, decltype(&g_object_unref)> region(vips_region_new(image), &g_object_unref);
    if (!region)
        return error(take_vips_error());
    for (int top = 0; top < image->Ysize; top += BAND_ROWS) {
        VipsRect const rows { 0, top, image->Xsize, std::min(BAND_ROWS, image->Ysize - top) };
        if (vips_region_prepare(region.get(), &rows) != 0)
            return error(take_vips_error());
        take(region.get(), rows);
    }
    return {};
}

Result<std::unique_ptr<uint8_t, GFree>> compute_pixels(VipsImage* image)
{
    size_t const row_bytes = VIPS_IMAGE_SIZEOF_LINE(image);
    size_t const bytes = std::max<size_t>(1, row_bytes * size_t(image->Ysize));
    std::unique_ptr<uint8_t, GFree> pixels(static_cast<uint8_t*>(g_try_malloc(bytes)));
    if (!pixels)
        return error(NO_MEMORY_FOR_PIXELS);
    advise_huge_pages(pixels.get(), bytes);
    TRY(compute_rows(image, [&](VipsRegion* region, VipsRect const& rows) {
        for (int y = rows.top; y < VIPS_RECT_BOTTOM(&rows); ++y)
            std::memcpy(pixels.get() + size_t(y) * row_bytes, VIPS_REGION_ADDR(region, 0, y), row_bytes);
    }));
    return pixels;
}

std::string take_vips_error(std::string_view fallback)
{
    char* raw = vips_error_buffer_copy();
    std::string text = raw ? raw : "";
    g_free(raw);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // Several lines: keep the first, which names the failing step.
    if (auto const line_end = text.find('\n'); line_end != std::string::npos)
        text.resize(line_end);
    return text.empty() ? std::string(fallback) : text;
}

std::string_view blob_field(VipsImage* image, char const* name)
{
    void const* data = nullptr;
    size_t size = 0;
    if (!vips_image_get_typeof(image, name) || vips_image_get_blob(image, name, &data, &size) != 0)
        return {};
    return { static_cast<char const*>(data), size };
}

} // namespace lumvexa::image_core
