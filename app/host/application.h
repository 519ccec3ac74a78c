#pragma once

namespace lumvexa::host {

// Assembles the application and runs its main loop; returns the process's exit status.
int run(int argc, char** argv);

} // namespace lumvexa::host
