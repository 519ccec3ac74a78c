/*
 * Turns the command line's arguments into a version answer, as one plain line or a JSON object, or
 * into nullopt. Words are matched exactly, so case counts.
 */
#include "shell/version.h"

namespace lumvexa {

namespace {

bool is_version_word(std::string_view argument)
{
    return argument == "-V" || argument == "version" || argument == "--version";
}

} // namespace

std::optional<std::string> version_answer(std::span<std::string const> arguments)
{
    if (arguments.size() == 1 && is_version_word(arguments[0]))
        return std::string(PRODUCT_NAME) + " " + std::string(PRODUCT_VERSION) + "\n";
    // `--json` may stand before or after the version word, but two `--json` give nullopt.
    if (arguments.size() == 2
        && ((arguments[0] == "--json" && is_version_word(arguments[1])) || (arguments[1] == "--json" && is_version_word(arguments[0]))))
        return "{\"name\":\"" + std::string(PRODUCT_NAME) + "\",\"ok\":true,\"version\":\"" + std::string(PRODUCT_VERSION) + "\"}\n";
    return std::nullopt;
}

} // namespace lumvexa
