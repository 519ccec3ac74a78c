#pragma once

// The last valid update manifest and the count of failed checks since, kept in one file between
// checks. Reads and writes fail silently: an unusable file counts as no cache. Any thread.

#include "core/json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

inline constexpr std::string_view MANIFEST_CACHE_FILE_NAME = "update-manifest-cache.json";

struct CachedManifest {
    uint64_t fetched_at_unix { 0 };
    std::string manifest_url;
    std::string app_id;
    std::string product_domain;
    std::string platform;
    std::string channel;
    Json manifest;
    std::optional<uint64_t> last_failure_at_unix {};
    uint32_t failure_count { 0 };
};

// LUMVEXA_UPDATE_CACHE_FILE when it is valid UTF-8 (used unchanged; empty switches the cache off),
// else the file in the application data folder. Read afresh at every call.
[[nodiscard]] std::optional<fs::path> manifest_cache_path();

// The file's text: pretty JSON, members in record order, no final line break.
[[nodiscard]] std::optional<std::string> format_manifest_cache(CachedManifest const& record);
// The record in a file's text, as an object or as an array of the nine values in record order.
[[nodiscard]] std::optional<CachedManifest> parse_manifest_cache(std::string_view text);

// Replaces the file through the atomic write, creating missing folders.
void write_manifest_cache(CachedManifest const& record);
[[nodiscard]] std::optional<CachedManifest> read_manifest_cache();

// The record after one more failed check at `now`.
[[nodiscard]] CachedManifest with_failure_recorded(CachedManifest record, uint64_t now);

} // namespace lumvexa
