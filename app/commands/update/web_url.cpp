/*
 * Splits an absolute URL into scheme, host, port and path, normalized so that different spellings
 * of one link compare equal. Input is first trimmed and stripped of tabs and line breaks, then cut
 * from left to right: scheme, authority, path. Only the special schemes go on to have a host
 * parsed and a path normalized; others keep the rest as an unaltered path. User information, query
 * and fragment are dropped. The first fault ends the parse with an error, and no partial result is
 * returned.
 */
#include "commands/update/web_url.h"

#include <idn2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace lumvexa {

namespace {

// These helpers compare ASCII ranges directly, so the locale plays no part and bytes of 0x80 and
// above match nothing.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_special(std::string_view scheme)
{
    // The comparison is by content and exact in case, so the scheme must be lowercased before it
    // gets here.
    constexpr std::array special { "ftp", "file", "http", "https", "ws", "wss" };
    return std::ranges::find(special, scheme) != special.end();
}

int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    c = to_lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string percent_decode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it is copied as it is: "a%41%4" becomes "aA%4".
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void percent_encode_path_byte(std::string& out, unsigned char c)
{
    // "%" is not in this set, so an escape already in the path, such as "%20", is not encoded a
    // second time. Bytes from 0x7f up are encoded one by one: 0xC3 0xA9 becomes "%C3%A9".
    constexpr std::string_view encoded = " \"#<>?`{}";
    if (c < 0x20 || c >= 0x7f || encoded.find(static_cast<char>(c)) != std::string_view::npos) {
        constexpr char digits[] = "0123456789ABCDEF";
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 15];
    } else {
        out += static_cast<char>(c);
    }
}

bool is_single_dot(std::string_view segment)
{
    return segment == "." || segment == "%2e" || segment == "%2E";
}

bool is_double_dot(std::string_view segment)
{
    // The shortest form is ".." with two characters and the longest "%2e%2e" with six; other
    // lengths need no copy.
    if (segment.size() < 2 || segment.size() > 6)
        return false;
    std::string lowered(segment);
    std::ranges::transform(lowered, lowered.begin(), to_lower);
    return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// Keeps a stack of segments that ".." pops. "/a/b/../c" pushes a and b, drops b and pushes c,
// giving "/a/c". Going above the root is no error: "/../a" gives "/a".
std::string normalize_path(std::string_view raw)
{
    std::vector<std::string> segments;
    size_t start = raw.empty() || raw.front() != '/' ? 0 : 1;
    while (true) {
        size_t const end = std::min(raw.find('/', start), raw.size());
        auto const segment = raw.substr(start, end - start);
        bool const last = end == raw.size();
        if (is_double_dot(segment)) {
            if (!segments.empty())
                segments.pop_back();
            // A final dot segment names a folder, so an empty segment keeps the closing slash:
            // "/a/b/.." gives "/a/".
            if (last)
                segments.emplace_back();
        } else if (is_single_dot(segment)) {
            if (last)
                segments.emplace_back();
        } else {
            std::string encoded;
            for (char c : segment)
                percent_encode_path_byte(encoded, static_cast<unsigned char>(c));
            segments.push_back(std::move(encoded));
        }
        if (last)
            break;
        start = end + 1;
    }
    std::string path;
    for (auto const& segment : segments)
        path += '/' + segment;
    return path.empty() ? "/" : path;
}

bool ends_in_number(std::string_view host)
{
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    auto const last = host.substr(host.rfind('.') == std::string_view::npos ? 0 : host.rfind('.') + 1);
    if (last.empty())
        return false;
    if (std::ranges::all_of(last, is_digit))
        return true;
    return last.size() >= 2 && last[0] == '0' && to_lower(last[1]) == 'x'
        && std::ranges::all_of(last.substr(2), [](char c) { return hex_value(c) >= 0; });
}

Result<std::string> parse_host(std::string_view input)
{
    if (input.empty())
        return error("empty host");
    if (input.front() == '[') {
        if (input.back() != ']')
            return error("invalid IPv6 address");
        // Only the brackets are checked; the text between them is passed on unchanged, letter case
        // included.
        return std::string(input);
    }
    // Decoding comes before the checks below, so an escape cannot hide a character: "a%2Fb"
    // becomes "a/b" and is refused, while "ex%41mple.com" ends as "example.com".
    auto domain = percent_decode(input);
    if (!std::ranges::all_of(domain, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        char* ascii = nullptr;
        // Non-transitional processing keeps letters such as "ß" distinct instead of mapping them
        // to "ss". The library allocates the result, so it is copied and then freed.
        if (idn2_to_ascii_8z(domain.c_str(), &ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) != IDN2_OK)
            return error("invalid international domain name");
        domain = ascii;
        std::free(ascii);
    }
    std::ranges::transform(domain, domain.begin(), to_lower);
    // The length is given because the text begins with a NUL, at which a plain literal would end.
    // "%" is in the set, so an escape that did not decode is refused.
    constexpr std::string_view forbidden = std::string_view("\0\t\n\r #/:<>?@[\\]^|%\x7f", 20);
    for (char c : domain) {
        if (static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string_view::npos)
            return error("invalid domain character");
    }
    if (domain.empty())
        return error("empty host");
    // A host ending in a number is refused as a whole; no IPv4 address is read or converted.
    if (ends_in_number(domain))
        return error("invalid IPv4 address");
    return domain;
}

} // namespace

Result<WebUrl> parse_web_url(std::string_view text)
{
    auto const is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && is_c0_or_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_c0_or_space(text.back()))
        text.remove_suffix(1);
    std::string input;
    std::ranges::copy_if(text, std::back_inserter(input), [](char c) { return c != '\t' && c != '\n' && c != '\r'; });

    size_t const colon = input.find(':');
    // "example.com/a" has no colon and fails here, but "localhost:80" passes as scheme "localhost"
    // with path "80".
    bool const has_scheme = colon != std::string::npos && colon > 0 && is_alpha(input[0])
        && std::all_of(input.begin(), input.begin() + static_cast<long>(colon),
            [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; });
    if (!has_scheme)
        return error("relative URL without a base");

    WebUrl url;
    url.scheme = input.substr(0, colon);
    std::ranges::transform(url.scheme, url.scheme.begin(), to_lower);
    // `rest` and the pieces cut from it are views into `input`, which must stay unchanged until
    // the end.
    std::string_view rest = std::string_view(input).substr(colon + 1);
    if (!is_special(url.scheme)) {
        url.path = rest.substr(0, rest.find_first_of("?#"));
        return url;
    }
    // Any number of slashes or backslashes may come before the host, even none:
    // "https:example.com" and "https:\\example.com" give the same host.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    size_t const authority_end = std::min(rest.find_first_of("/\\?#"), rest.size());
    auto authority = rest.substr(0, authority_end);
    if (auto const at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    size_t const bracket = authority.rfind(']');
    size_t const port_colon = authority.rfind(':');
    auto host_text = authority;
    // A colon inside brackets belongs to the address: "[::1]" has no port, while "[::1]:8080" has
    // 8080.
    if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
        host_text = authority.substr(0, port_colon);
        auto const port_text = authority.substr(port_colon + 1);
        if (!std::ranges::all_of(port_text, is_digit))
            return error("invalid port number");
        // "example.com:" leaves the port unset. A default port is kept when written, so ":443" on
        // https gives 443, not an unset port.
        if (!port_text.empty()) {
            unsigned long port = 0;
            for (char c : port_text) {
                port = port * 10 + static_cast<unsigned long>(c - '0');
                // Checking after each digit keeps the number small however long the text is, and
                // still allows leading zeros.
                if (port > 65535)
                    return error("invalid port number");
            }
            url.port = static_cast<unsigned>(port);
        }
    }
    if (url.scheme != "file" || !host_text.empty())
        url.host = TRY(parse_host(host_text));
    auto path = rest.substr(authority_end);
    path = path.substr(0, path.find_first_of("?#"));
    std::string slashed(path);
    // This must come before normalizing, which splits at "/" only; otherwise "\..\" would not be
    // seen as a dot segment.
    std::ranges::replace(slashed, '\\', '/');
    url.path = normalize_path(slashed);
    return url;
}

} // namespace lumvexa
