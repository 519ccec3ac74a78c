/*
 * Derives what the program reports about its update channel from the build configuration, and
 * turns that into a JSON object. The first function makes the decisions; the second only converts,
 * so both see the same values.
 */
#include "commands/update/update_channel.h"

#include "commands/update/update_install.h"

namespace lumvexa {

UpdateChannelInfo update_channel_info(UpdateConfig const& config)
{
    // A development channel reports no endpoint and no in-app updates, whatever URL is configured,
    // and the running program is then not examined at all. For the identifier, platform "linux"
    // and channel "official" give "linux-official".
    bool const development = config.is_development();
    return UpdateChannelInfo {
        .channel = config.channel,
        .channel_id = config.platform + "-" + config.channel,
        .supports_in_app_updates = !development && running_program_is_replaceable(),
        .app_id = std::string(UPDATE_APP_ID),
        .product_domain = config.product_domain,
        .platform = config.platform,
        .manifest_channel = config.manifest_channel,
        .endpoint = development ? std::nullopt : std::optional(config.manifest_url),
        .app_store_url = std::nullopt,
    };
}

Json update_channel_info_json(UpdateChannelInfo const& info)
{
    // An absent value becomes null instead of being left out, so the object has the same nine
    // members for every channel.
    auto const optional = [](auto const& value) { return value ? Json(*value) : Json(nullptr); };
    return Json {
        { "channel", info.channel },
        { "channel_id", info.channel_id },
        { "supports_in_app_updates", info.supports_in_app_updates },
        { "app_id", info.app_id },
        { "product_domain", info.product_domain },
        { "platform", info.platform },
        { "manifest_channel", info.manifest_channel },
        { "endpoint", optional(info.endpoint) },
        { "app_store_url", optional(info.app_store_url) },
    };
}

} // namespace lumvexa
