#pragma once

// Reading an update manifest: lenient field lookup over sections and spellings, version codes,
// and validation into an UpdateManifest. Pure functions; any thread.

#include "commands/update/update_channel.h"
#include "core/json.h"
#include "core/result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

inline constexpr std::string_view MANIFEST_V2_SCHEMA = "app_update_manifest_v2";
inline constexpr std::string_view LEGACY_MANIFEST_SCHEMA = "lumvexa_update_manifest1";

struct UpdateManifest {
    std::string schema_version;
    std::string app_id;
    std::string product_domain;
    std::string platform;
    std::string channel;
    std::string version;
    uint64_t version_code { 0 };
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::optional<std::string> release_url;
    std::optional<std::string> action_url;
    std::optional<std::string> package_url;
    std::optional<std::string> distribution_type;
    std::optional<std::string> download_url;
    // The link of the running machine's platform entry (platform_download_keys), empty when the
    // entry is a blank text: the only package the installer takes.
    std::optional<std::string> platform_download_url;
    std::optional<std::string> download_sha256;
    std::optional<std::string> upgrade_mode;
    std::optional<std::string> criticality;
    std::optional<uint64_t> min_supported_version_code;
    std::optional<uint64_t> force_below_version_code;
    std::optional<std::string> required_legal_revision;
    std::optional<std::string> legal_content_hash;
    std::optional<std::string> user_agreement_url;
    std::optional<std::string> privacy_policy_url;
    uint64_t cache_ttl_seconds { 43200 };
    uint64_t emergency_ttl_seconds { 300 };
};

// major * 1000000 + minor * 1000 + patch of "major.minor.patch[-pre][+build]"; unreadable pieces
// count as 0 and the sum saturates. Never fails.
[[nodiscard]] uint64_t parse_version_code(std::string_view version);

// A member's text, trimmed; empty, missing or not a text is nothing.
[[nodiscard]] std::optional<std::string> read_text_field(Json const& value, std::string_view key);

// A member that is a non-negative 64-bit integer, or a text of an optional "+" and digits.
[[nodiscard]] std::optional<uint64_t> read_unsigned_field(Json const& value, std::string_view key);

// The download keys of the running architecture: "linux-<arch>" then "linux-<arch>-app".
[[nodiscard]] std::array<std::string, 2> const& platform_download_keys();

// The entry under the first present download key of `value`'s `section` object.
[[nodiscard]] Json const* lookup_platform_download(Json const& value, std::string_view section);

// A copy with every object's keys in ascending byte order.
[[nodiscard]] Json canonicalize_manifest(Json const& manifest);

// Compact JSON (indent < 0) or pretty JSON with `indent` spaces per level, doubles in their
// shortest round-trip form ("1.5", "100.0", "1e+16"). Fails on text that is not UTF-8.
[[nodiscard]] Result<std::string> write_manifest_json(Json const& value, int indent = -1);

[[nodiscard]] Result<void> check_product_domain_url(std::string_view url, std::string_view product_domain = PRODUCT_DOMAIN);
[[nodiscard]] Result<void> check_legal_url(std::optional<std::string> const& url, std::string_view product_domain = PRODUCT_DOMAIN);
[[nodiscard]] Result<void> check_download_sha256(std::optional<std::string> const& digest);
// Every text in `value` that begins with "http://" or "https://" must be on the product site.
[[nodiscard]] Result<void> check_manifest_urls(Json const& value, std::string_view product_domain = PRODUCT_DOMAIN);

// The manifest as a record, or the first problem found. The integrity hash of a version 2
// manifest only detects damage: it has no key, so it proves nothing about who wrote it.
[[nodiscard]] Result<UpdateManifest> validate_update_manifest(Json const& manifest, std::string_view expected_platform,
    std::string_view expected_channel, std::string_view product_domain = PRODUCT_DOMAIN);

} // namespace lumvexa
