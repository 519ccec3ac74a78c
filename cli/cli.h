#pragma once

// The program entry of lumvexa-cli: help, version, the MCP server, or one command.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumvexa::cli {

inline constexpr std::string_view PRODUCT_NAME = "Lumvexa";
inline constexpr std::string_view TOOL_VERSION = "1.3.1";

enum class Exit : int {
    Ok = 0,
    Failed = 1,
    Usage = 2,
};

extern std::string_view const USAGE_TEXT;

// Parses and runs one command; returns the exit status and the text to print (without its line feed).
[[nodiscard]] std::pair<Exit, std::string> run_cli(std::vector<std::string> args, std::string base_dir);

// The base directory of relative paths: the working directory, or "." when it cannot be read.
[[nodiscard]] std::string base_directory();

// The process entry.
int cli_main(int argc, char** argv);

} // namespace lumvexa::cli
