#pragma once

// Starting the application with a request: `lumvexa --lumvexa-automation-request <file>
// [--lumvexa-no-focus]`, detached from the tool.

#include "automation/request.h"

#include <optional>
#include <string>
#include <vector>

namespace lumvexa::cli {

// The program to start: LUMVEXA_APP_BIN when set and UTF-8 (made absolute when it holds a "/"),
// else "lumvexa" beside this program's binary when it is there, else "lumvexa" for a PATH search.
[[nodiscard]] std::string application_program();

// The arguments after the program name.
[[nodiscard]] std::vector<std::string> launch_arguments(AutomationRequest const& request, std::string const& request_path);

// The nearest folder at or above the program's folder (walked lexically) that holds the native
// project file while its parent holds dist/index.html: the folder a development build runs in.
[[nodiscard]] std::optional<std::string> development_working_dir(std::string_view program);

// The Unix socket on which the instance running for `cache_dir` takes later starts, by the
// application's rule: "instance.sock" in the folder when that path fits a socket address, else
// /tmp/lumvexa-<uid>/instance-<FNV-1a of the folder, 16 hex digits>.sock.
[[nodiscard]] std::string instance_socket_path(std::string const& cache_dir);

// Hands the request to the instance already running, as a second start of the program would;
// when none runs, or it is ending and closes the hand-over unanswered, starts the program in its own session with its standard streams on /dev/null
// and default signal dispositions, and returns once it runs (its exec succeeded). The child is
// never a zombie of this process: an intermediate process that exits at once makes it an orphan.
// Fails with the system's error text when it cannot start.
Expected<Done, std::string> launch_application(AutomationRequest const& request, std::string const& request_path);

} // namespace lumvexa::cli
