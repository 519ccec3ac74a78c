#pragma once

// Where the tool leaves a request for the application: the request file, and a handoff file in
// the cache folder naming it, which the application finds when it is already running.

#include "automation/request.h"
#include "automation/result.h"

#include <optional>
#include <string>

namespace lumvexa::cli {

struct AutomationRequestFiles {
    std::string request_path;
    std::optional<std::string> ack_path; // exactly when the request waits
};

// The application's cache folder, by the application's own rule: LUMVEXA_CACHE_DIR when set, not
// empty and UTF-8; else $XDG_CACHE_HOME/lumvexa (absolute only); else <home>/.cache/lumvexa (HOME
// when not empty, else the password database); else /tmp/lumvexa-<uid>.
[[nodiscard]] std::string automation_cache_dir();

// ASCII letters, digits, "-" and "_" of `label`, at most 40 of them.
[[nodiscard]] std::string sanitize_request_label(std::string_view label);

// Writes the request file (with the ACK path in it when the request waits) and publishes its
// handoff file. Files are created exclusively, never through a link, with mode 0600 in folders of
// mode 0700; a name taken in the same millisecond moves on to the next millisecond. A request
// whose file would be larger than MAX_REQUEST_FILE_BYTES is refused ("invalid_request") before a
// file is written. Fails with the CliError of the step that failed.
Expected<AutomationRequestFiles, CliError> write_automation_request(AutomationRequest const& request);

} // namespace lumvexa::cli
