#pragma once

// The update channel this build was made for. A development build ("dev") neither checks for
// updates nor installs them. Any thread; touches no GTK, no file and no network.

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

inline constexpr std::string_view UPDATE_APP_ID = "100001";
// The origin of the product site that update manifests must name.
inline constexpr std::string_view PRODUCT_DOMAIN = "https://lumvexa.app";

struct UpdateChannelInfo {
    std::string channel;
    std::string channel_id;
    bool supports_in_app_updates { false };
    std::string app_id;
    std::string product_domain;
    std::string platform;
    std::string manifest_channel;
    std::optional<std::string> endpoint;
    std::optional<std::string> app_store_url;
};

// The record of this build: the Linux development channel.
[[nodiscard]] UpdateChannelInfo update_channel_info();

// The record as its JSON object; the absent texts are null.
[[nodiscard]] Json update_channel_info_json(UpdateChannelInfo const& info);

} // namespace lumvexa
