// Feeds arbitrary argument lists (NUL-separated) to the command-line parser and writes the request
// text of what it accepts. Nothing is written to disk or started.

#include "automation/arguments.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace lumvexa::cli;
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    CliInvocation invocation;
    invocation.base_dir = "/tmp";
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos)
            end = input.size();
        invocation.args.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    for (auto const& arg : invocation.args) {
        if (!is_valid_utf8(arg))
            return 0; // the program rejects such arguments before parsing
    }
    auto const request = parse_cli_arguments(invocation);
    if (request && !request_text(request.value()))
        __builtin_trap(); // every accepted request must encode
    return 0;
}
