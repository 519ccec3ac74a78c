/*
 * Performs one blocking HTTPS GET with libcurl and returns the status with the body, the latter
 * held in memory up to the caller's limit. The body arrives in pieces through a callback that
 * shares a small transfer record with the request function. A failure before any status is an
 * error, while one during the body is noted beside what had arrived. Two helpers build the user
 * agent and the readable status line.
 */
#include "commands/update/http_client.h"

#include "commands/update/update_channel.h"
#include "core/product.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace lumvexa {

namespace {

// Lives on the stack of `http_get` and is reached by the callback through a raw pointer, so it
// must outlast the transfer.
struct Transfer {
    std::string body;
    size_t limit;
    bool too_long { false };
};

size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    size_t const bytes = size * count;
    // The limit is inclusive: with a limit of 10 and 8 bytes held, a piece of 2 is kept and a
    // piece of 3 is dropped whole.
    if (transfer.body.size() + bytes > transfer.limit) {
        transfer.too_long = true;
        // Returning fewer bytes than were offered makes libcurl abort with a write error;
        // `too_long` records the real cause.
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

void initialize_curl()
{
    // Concurrent first requests wait here until the one global set-up is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

Result<HttpResponse> http_get(HttpRequest const& request)
{
    initialize_curl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return error("could not create an HTTP client");
    curl_slist* header_list = nullptr;
    for (auto const& header : request.headers)
        header_list = curl_slist_append(header_list, header.c_str());
    // libcurl does not copy the header list, so this owner has to live until the transfer has
    // ended.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(header_list, curl_slist_free_all);

    Transfer transfer { .body = {}, .limit = request.max_body_bytes };
    char message[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    // Applies the same rule to redirects, so a server cannot send the request on to plain http.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for timeouts, which is needed when requests run on several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    std::string const user_agent = update_user_agent();
    curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // Refuses early when the server announces a larger size; `collect` counts the bytes that
    // really arrive, for when no size is given.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
    if (!request.ca_file.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.ca_file.c_str());
    if (request.timeout.count() > 0) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    } else {
        // With no overall timeout, a long download may go on as long as data flows, but one below
        // 1 byte per second for 60 seconds is aborted.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    }

    CURLcode const code = curl_easy_perform(handle);
    HttpResponse response;
    // Stays 0 when no response arrived, which the error branch below relies on. An answer such as
    // 404 is not a libcurl error, so callers have to check the status.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    auto const description = [&] {
        // Both ways of hitting the limit give the same text. Otherwise the detailed message is
        // preferred, with the generic one for the code if that buffer is empty.
        if (transfer.too_long || code == CURLE_FILESIZE_EXCEEDED)
            return "response body exceeds " + std::to_string(request.max_body_bytes) + " bytes";
        return std::string(message[0] ? message : curl_easy_strerror(code));
    };
    if (code != CURLE_OK) {
        // A refused redirect fails the request; a failure after the final status line spoils
        // the body, not the response.
        bool const redirect_refused = code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_TOO_MANY_REDIRECTS;
        if (response.status == 0 || redirect_refused)
            return error(description());
        response.body_error = description();
    }
    // After a failure during the body this is only the part received, so `body_error` has to be
    // checked before it is used.
    response.body = std::move(transfer.body);
    return response;
}

std::string update_user_agent()
{
    return std::string(PRODUCT_NAME) + "/" + std::string(PRODUCT_VERSION) + " (" + std::string(UPDATE_APP_ID) + ")";
}

// Gives "404 Not Found" for 404; a code outside the table keeps its number, as in "599 <unknown
// status code>".
std::string http_status_text(long status)
{
    char const* phrase = nullptr;
    switch (status) {
    case 100: phrase = "Continue"; break;
    case 101: phrase = "Switching Protocols"; break;
    case 200: phrase = "OK"; break;
    case 201: phrase = "Created"; break;
    case 202: phrase = "Accepted"; break;
    case 203: phrase = "Non Authoritative Information"; break;
    case 204: phrase = "No Content"; break;
    case 205: phrase = "Reset Content"; break;
    case 206: phrase = "Partial Content"; break;
    case 300: phrase = "Multiple Choices"; break;
    case 301: phrase = "Moved Permanently"; break;
    case 302: phrase = "Found"; break;
    case 303: phrase = "See Other"; break;
    case 304: phrase = "Not Modified"; break;
    case 307: phrase = "Temporary Redirect"; break;
    case 308: phrase = "Permanent Redirect"; break;
    case 400: phrase = "Bad Request"; break;
    case 401: phrase = "Unauthorized"; break;
    case 402: phrase = "Payment Required"; break;
    case 403: phrase = "Forbidden"; break;
    case 404: phrase = "Not Found"; break;
    case 405: phrase = "Method Not Allowed"; break;
    case 406: phrase = "Not Acceptable"; break;
    case 407: phrase = "Proxy Authentication Required"; break;
    case 408: phrase = "Request Timeout"; break;
    case 409: phrase = "Conflict"; break;
    case 410: phrase = "Gone"; break;
    case 411: phrase = "Length Required"; break;
    case 412: phrase = "Precondition Failed"; break;
    case 413: phrase = "Payload Too Large"; break;
    case 414: phrase = "URI Too Long"; break;
    case 415: phrase = "Unsupported Media Type"; break;
    case 416: phrase = "Range Not Satisfiable"; break;
    case 417: phrase = "Expectation Failed"; break;
    case 418: phrase = "I'm a teapot"; break;
    case 421: phrase = "Misdirected Request"; break;
    case 422: phrase = "Unprocessable Entity"; break;
    case 423: phrase = "Locked"; break;
    case 424: phrase = "Failed Dependency"; break;
    case 426: phrase = "Upgrade Required"; break;
    case 428: phrase = "Precondition Required"; break;
    case 429: phrase = "Too Many Requests"; break;
    case 431: phrase = "Request Header Fields Too Large"; break;
    case 451: phrase = "Unavailable For Legal Reasons"; break;
    case 500: phrase = "Internal Server Error"; break;
    case 501: phrase = "Not Implemented"; break;
    case 502: phrase = "Bad Gateway"; break;
    case 503: phrase = "Service Unavailable"; break;
    case 504: phrase = "Gateway Timeout"; break;
    case 505: phrase = "HTTP Version Not Supported"; break;
    case 506: phrase = "Variant Also Negotiates"; break;
    case 507: phrase = "Insufficient Storage"; break;
    case 508: phrase = "Loop Detected"; break;
    case 510: phrase = "Not Extended"; break;
    case 511: phrase = "Network Authentication Required"; break;
    default: break;
    }
    return std::to_string(status) + " " + (phrase ? phrase : "<unknown status code>");
}

} // namespace lumvexa
