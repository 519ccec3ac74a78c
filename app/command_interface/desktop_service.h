#pragma once

// The desktop session as command bodies see it: web links and the end (or restart) of the application. The host
// implements it over GIO and the main loop; tests record the calls.

#include "core/result.h"

#include <string>

namespace lumvexa {

class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens a web link with the desktop's default handler; answers once the handler has started.
    // Any thread.
    [[nodiscard]] virtual Result<void> open_uri(std::string const& uri) = 0;

    // Ends the application with `status`. Any thread.
    virtual void exit(int status) = 0;

    // Ends the application and starts `program` in its place, once the running instance has let
    // go of its single-instance lock. `previous`, when not empty, is the program's former file
    // kept beside it: removed once `program` runs, put back and started when `program` cannot
    // start. Any thread.
    virtual void restart(std::string const& program, std::string const& previous) = 0;
};

} // namespace lumvexa
