#include "commands/update/update_channel.h"

namespace lumvexa {

// The only place that reads the update build settings; a test program links its own in place of
// this file to run a channel that updates itself.
UpdateConfig const& build_update_config()
{
    static UpdateConfig const config {
        .channel = LUMVEXA_UPDATE_CHANNEL,
        .manifest_url = LUMVEXA_UPDATE_ENDPOINT,
        .product_domain = std::string(PRODUCT_DOMAIN),
        .ca_file = LUMVEXA_UPDATE_CA_FILE,
        .public_key = LUMVEXA_UPDATE_PUBLIC_KEY,
    };
    return config;
}

} // namespace lumvexa
