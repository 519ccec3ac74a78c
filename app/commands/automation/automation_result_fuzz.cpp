// Any JSON as the interface's result: the reader never crashes, and an accepted result written as
// an ACK file reads back to the same file text.

#include "commands/automation/automation_result.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto const value = lumvexa::Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded())
        return 0;
    auto const result = lumvexa::read_automation_result(value);
    if (!result)
        return 0;
    auto const ack = lumvexa::render_automation_ack(*result);
    auto const read_back = lumvexa::read_automation_result(lumvexa::Json::parse(ack, nullptr, false));
    if (!read_back || lumvexa::render_automation_ack(*read_back) != ack)
        std::abort();
    return 0;
}
