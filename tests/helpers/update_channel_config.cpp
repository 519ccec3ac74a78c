// The update settings of a test program that runs the application on a channel that updates
// itself, against the manifest server of an end-to-end test. Linked in place of the build's own.

#include "commands/update/update_channel.h"

#include <cstdlib>

namespace lumvexa {

namespace {

std::string environment(char const* name)
{
    char const* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

UpdateConfig const& build_update_config()
{
    static UpdateConfig const config {
        .channel = "stable",
        .manifest_url = environment("LUMVEXA_TEST_MANIFEST_URL"),
        .product_domain = environment("LUMVEXA_TEST_PRODUCT_DOMAIN").empty() ? std::string(PRODUCT_DOMAIN)
                                                                             : environment("LUMVEXA_TEST_PRODUCT_DOMAIN"),
        .ca_file = environment("LUMVEXA_TEST_CA_FILE"),
        .public_key = environment("LUMVEXA_TEST_PUBLIC_KEY"),
    };
    return config;
}

} // namespace lumvexa
