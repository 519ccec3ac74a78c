#include "commands/update/update_channel.h"

namespace lumvexa {

UpdateChannelInfo update_channel_info()
{
    return UpdateChannelInfo {
        .channel = "dev",
        .channel_id = "linux-dev",
        .supports_in_app_updates = false,
        .app_id = std::string(UPDATE_APP_ID),
        .product_domain = std::string(PRODUCT_DOMAIN),
        .platform = "linux",
        .manifest_channel = "official",
        .endpoint = std::nullopt,
        .app_store_url = std::nullopt,
    };
}

Json update_channel_info_json(UpdateChannelInfo const& info)
{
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
