#pragma once

// HTTPS GET over libcurl: HTTPS only, for the request and every redirect; the system's trust store
// (or a given CA file) and the proxy variables of the environment; a bounded body. Blocks the
// calling thread until the answer or the time-out; any thread.

#include "core/result.h"

#include <chrono>
#include <string>
#include <vector>

namespace lumvexa {

struct HttpRequest {
    std::string url;
    std::vector<std::string> headers {};
    // A PEM file of trusted certificate authorities; empty means the system's trust store.
    std::string ca_file {};
    size_t max_body_bytes { 1 << 20 };
    // For the whole request, body included; zero means none (a stalled transfer still ends).
    std::chrono::milliseconds timeout { 5000 };
};

struct HttpResponse {
    long status { 0 };
    std::string body;
    // The body could not be read whole: the client's description (too long, cut off, time-out).
    std::string body_error;
};

// The response, or the client's description of why no response arrived (invalid URL, no
// connection, a refused scheme, a TLS failure, the time-out).
[[nodiscard]] Result<HttpResponse> http_get(HttpRequest const& request);

// "404 Not Found"; "<unknown status code>" stands in for a phrase that the code has none of.
[[nodiscard]] std::string http_status_text(long status);

// "Lumvexa/<version> (<app id>)": every request names the program that makes it.
[[nodiscard]] std::string update_user_agent();

} // namespace lumvexa
