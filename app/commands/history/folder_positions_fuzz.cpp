// The positions reader on arbitrary bytes: it never crashes, and whatever it accepts survives a
// write and a second read unchanged.

#include "commands/history/history_store.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto const store = lumvexa::parse_folder_positions(std::string_view(reinterpret_cast<char const*>(data), size));
    if (!store)
        return 0;
    auto const again = lumvexa::parse_folder_positions(lumvexa::format_folder_positions(*store));
    if (!again || *again != *store)
        std::abort();
    return 0;
}
