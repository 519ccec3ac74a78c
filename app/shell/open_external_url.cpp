/*
 * Turns text into a normal http or https link, or into an error message. GLib parses the trimmed
 * text, the scheme and host are checked, and the link is then rebuilt from its parts with both in
 * lower case.
 */
#include "shell/open_external_url.h"

#include "core/text.h"

#include <algorithm>
#include <gio/gio.h>
#include <memory>

namespace lumvexa {

namespace {

struct UriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

std::string lower_ascii(std::string text)
{
    // Changes only A to Z ('E', 69, becomes 'e', 101), whatever the locale. Taking unsigned char
    // keeps bytes above 127 from turning negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

} // namespace

Result<std::string> normalize_web_url(std::string_view text)
{
    std::string const trimmed(trim_unicode_whitespace(text));
    // ENCODED keeps percent escapes as written; SCHEME_NORMALIZE drops a default port and turns an
    // empty path into "/".
    auto const flags = GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE);
    std::unique_ptr<GUri, UriUnref> const uri(g_uri_parse(trimmed.c_str(), flags, nullptr));
    if (!uri)
        return error("Invalid URL");
    std::string const scheme = lower_ascii(g_uri_get_scheme(uri.get()));
    if (scheme != "http" && scheme != "https") {
        return error("Only http and https URLs can be opened");
    }
    // The host is null for text such as "http:/x", which has a scheme but no authority.
    char const* host = g_uri_get_host(uri.get());
    if (!host || !*host)
        return error("Invalid URL");

    std::unique_ptr<GUri, UriUnref> const normal(g_uri_build_with_user(flags, scheme.c_str(), g_uri_get_user(uri.get()),
        g_uri_get_password(uri.get()), nullptr, lower_ascii(host).c_str(), g_uri_get_port(uri.get()),
        g_uri_get_path(uri.get()), g_uri_get_query(uri.get()), g_uri_get_fragment(uri.get())));
    std::unique_ptr<char, decltype(&g_free)> const serialized(g_uri_to_string(normal.get()), g_free);
    return std::string(serialized.get());
}

} // namespace lumvexa
