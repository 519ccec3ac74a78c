// Feeds arbitrary bytes to the ACK reader; whatever it accepts must print in both forms.

#include "automation/result.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace lumvexa::cli;
    auto const result = decode_automation_result(std::string_view(reinterpret_cast<char const*>(data), size));
    if (result) {
        (void)print_automation_result(result.value(), true);
        (void)print_automation_result(result.value(), false);
        (void)write_json(automation_result_value(result.value()), Layout::Compact);
    }
    return 0;
}
