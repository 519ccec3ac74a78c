// Prints the name of every native command, one a line; the interface's command map is checked
// against this list.
#include "shell/dispatch.h"

#include <iostream>

int main()
{
    for (auto const& command : lumvexa::command_table())
        std::cout << command.name << '\n';
}
