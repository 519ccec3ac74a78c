#pragma once

// Variables this process sets for its own toolkit, which its web processes inherit. Programs it
// opens for the user (a browser for a link) get the environment without them.

#include <string>
#include <vector>

namespace lumvexa::host {

// Sets `name` to `value` unless it is set already (an empty value counts as unset). Call at
// start-up, before other threads run.
void set_own_variable(char const* name, char const* value);

// The names `set_own_variable` set.
[[nodiscard]] std::vector<std::string> const& own_variables();

} // namespace lumvexa::host
