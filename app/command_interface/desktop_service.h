#pragma once

// The desktop session as command bodies see it: web links, notifications and the end (or restart) of the application. The host
// implements it over GIO and the main loop; tests record the calls.

#include "core/result.h"

#include <string>
#include <vector>

namespace lumvexa {

class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens a web link in the desktop's browser; answers once the link was handed on, or with the
    // reason it was not, which may take some seconds. Any thread but the main one.
    [[nodiscard]] virtual Result<void> open_uri(std::string const& uri) = 0;

    // Shows `body` in a desktop notification of the application for a few seconds; nothing where no
    // notification service runs. Any thread.
    virtual void notify(std::string const& body) = 0;

    // Ends the application with `status`. Any thread.
    virtual void exit(int status) = 0;

    // Ends the application and starts `successor` (the program's path first) in its place, once
    // the running instance has let go of its single-instance lock. Any thread.
    virtual void restart(std::vector<std::string> successor) = 0;
};

} // namespace lumvexa
