/*
 * Sets environment variables that have no value yet and remembers their names, so that
 * own_variables lists only those set here.
 */
#include "host/own_environment.h"

#include <cstdlib>

namespace lumvexa::host {

namespace {

std::vector<std::string> g_own_variables;

} // namespace

void set_own_variable(char const* name, char const* value)
{
    if (char const* given = std::getenv(name); given && *given)
        return;
    setenv(name, value, 1);
    g_own_variables.emplace_back(name);
}

std::vector<std::string> const& own_variables()
{
    return g_own_variables;
}

} // namespace lumvexa::host
