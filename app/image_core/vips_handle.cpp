#include "image_core/vips_handle.h"

#include <cstdio>
#include <cstdlib>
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

} // namespace lumvexa::image_core
