// Feeds arbitrary bytes, saved under each supported extension in turn, to the metadata reader and
// both thumbnail paths: hostile files must answer errors or empty metadata, never crash or take
// unbounded memory.

#include "commands/image/thumbnail.h"
#include "commands/metadata/image_info.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::filesystem::path const& scratch_folder()
{
    static std::filesystem::path const folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumvexa-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static char const* const EXTENSIONS[] = { "png", "jpg", "gif", "webp", "tif", "bmp", "ico", "heic" };
    // The last byte picks the name, so the extension fallback is reached too.
    char const* const extension = EXTENSIONS[size ? data[size - 1] % 8 : 0];
    auto const path = scratch_folder() / (std::string("input.") + extension);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(data), std::streamsize(size));
    }
    static_cast<void>(lumvexa::read_image_info(path));
    static_cast<void>(lumvexa::create_fast_thumbnail(path, 24));
    static_cast<void>(lumvexa::create_fallback_thumbnail(path, 24));
    return 0;
}
