// Any bytes: the reader never crashes, and what it accepts is written compactly and reads back to
// the same text.

#include "commands/automation/automation_request.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto const request = lumvexa::deserialize_automation_request({ reinterpret_cast<char const*>(data), size });
    if (!request)
        return 0;
    std::string first;
    lumvexa::serialize_automation_request(*request, first);
    auto const again = lumvexa::deserialize_automation_request(first);
    if (!again)
        std::abort();
    std::string second;
    lumvexa::serialize_automation_request(*again, second);
    if (first != second)
        std::abort();
    return 0;
}
