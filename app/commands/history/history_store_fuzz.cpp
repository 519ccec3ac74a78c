// The history reader on arbitrary bytes: it never crashes, and whatever it accepts survives a
// write and a second read (legacy file names, which are never written, aside).

#include "commands/history/history_store.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto store = lumvexa::parse_history_store(std::string_view(reinterpret_cast<char const*>(data), size));
    if (!store)
        return 0;
    auto const again = lumvexa::parse_history_store(lumvexa::format_history_store(*store));
    for (auto& list : store->lists) {
        for (auto& entry : list)
            entry.last_image.reset();
    }
    if (!again || *again != *store)
        std::abort();
    return 0;
}
