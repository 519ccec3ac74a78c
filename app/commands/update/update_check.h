#pragma once

// The update check: fetch the manifest, validate it, compare versions, decide whether the update
// is forced, and fall back on the cached manifest (forced updates only) when the site is out of
// reach. Never fails: problems become lines on the log and a null or cached answer. Any thread;
// blocks for at most the request's time-out.

#include "commands/update/manifest_cache.h"
#include "commands/update/update_channel.h"
#include "commands/update/update_manifest.h"
#include "core/json.h"
#include "core/result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa {

// Receives each complete log line, line feed included.
using UpdateLog = std::function<void(std::string const& line)>;
// Writes to standard error.
void log_to_stderr(std::string const& line);

// The manifest document at `url`, or the reason it could not be had.
[[nodiscard]] Result<Json> fetch_update_manifest(std::string const& url, UpdateConfig const& config);

// The validated manifest when it offers a version above the running one; nothing otherwise.
[[nodiscard]] Result<std::optional<UpdateManifest>> newer_release(Json const& manifest, std::string_view platform, std::string_view channel,
    std::string_view product_domain);

// An error, nothing (no newer version), or the offer as the 30-member answer.
[[nodiscard]] Result<std::optional<Json>> evaluate_update_policy(Json const& manifest, std::string const& manifest_url,
    std::string_view platform, std::string_view channel, bool stale, std::string_view product_domain = PRODUCT_DOMAIN);

// A forced update from the cache, answered with `stale` true; nothing otherwise.
[[nodiscard]] std::optional<Json> use_cached_manifest(CachedManifest const& record, std::string const& manifest_url,
    std::string_view product_domain, UpdateLog const& log);

// "required" in any letter case, white space around it ignored.
[[nodiscard]] bool is_required_text(std::optional<std::string> const& text);

// The check_for_update answer: null or the offer.
[[nodiscard]] Json check_for_update(UpdateConfig const& config, UpdateLog const& log = log_to_stderr);

} // namespace lumvexa
