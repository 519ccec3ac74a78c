// The settings reader on arbitrary bytes: it never crashes, and whatever it accepts survives a
// write and a second read unchanged.

#include "commands/state/app_state.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto const state = lumvexa::parse_app_state_text(std::string_view(reinterpret_cast<char const*>(data), size));
    if (!state)
        return 0;
    auto const again = lumvexa::parse_app_state_text(lumvexa::format_app_state_file(*state));
    if (!again || *again != *state)
        std::abort();
    return 0;
}
