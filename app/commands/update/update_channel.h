#pragma once

// The update channel this build was made for. A development build ("dev") neither checks for
// updates nor installs them. Any thread; touches no GTK, no file and no network.

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

inline constexpr std::string_view UPDATE_APP_ID = "100001";
// The origin of the product site that update manifests must name (a build setting).
inline constexpr std::string_view PRODUCT_DOMAIN = LUMVEXA_PRODUCT_DOMAIN;
inline constexpr std::string_view DEVELOPMENT_CHANNEL = "dev";

// How this build checks for and installs updates. The values are build settings; tests make their
// own to run a channel that updates itself against a local server.
struct UpdateConfig {
    std::string channel;
    // Where the update manifest is published; also the installer's source.
    std::string manifest_url;
    std::string product_domain;
    // A PEM file of trusted certificate authorities; empty means the system's trust store.
    std::string ca_file;
    // The Base64 text of the minisign public key file that update packages are signed for.
    std::string public_key {};
    std::string platform { "linux" };
    std::string manifest_channel { "official" };

    bool is_development() const { return channel == DEVELOPMENT_CHANNEL; }
};

[[nodiscard]] UpdateConfig const& build_update_config();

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

// The record of a build. A program that the running user cannot replace (a system package) does not
// update itself: the interface then offers the download page.
[[nodiscard]] UpdateChannelInfo update_channel_info(UpdateConfig const& config = build_update_config());

// The record as its JSON object; the absent texts are null.
[[nodiscard]] Json update_channel_info_json(UpdateChannelInfo const& info);

} // namespace lumvexa
