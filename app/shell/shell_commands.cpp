#include "shell/shell_commands.h"

namespace lumvexa {

std::span<CommandSpec const> shell_commands()
{
    return {};
}

} // namespace lumvexa
