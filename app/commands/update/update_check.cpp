/*
 * Decides whether a newer release exists and whether it must be installed, starting from a JSON
 * manifest got over HTTP. check_for_update drives the path: fetch, validate, compare version
 * codes, apply the policy, then save the manifest as the cache record. When the fetch or
 * validation fails, fall_back notes the failure in the record and lets use_cached_manifest judge
 * the old manifest by the same policy. The cache file is the state shared between checks, so it is
 * replaced after validation has succeeded, not before. The installer reuses fetch_update_manifest
 * and newer_release.
 */
#include "commands/update/update_check.h"

#include "commands/update/http_client.h"
#include "core/json_file.h"
#include "core/product.h"
#include "core/text.h"

#include <chrono>
#include <cstdio>

namespace lumvexa {

namespace {

constexpr size_t MAX_MANIFEST_BYTES = 1 << 20;

uint64_t now_unix()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Takes optionals of text and of numbers alike. The test is for presence, not for value, so a
// present 0 or empty text stays as it is and only an absent one becomes null.
Json optional_json(auto const& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Absent values are written as null instead of being left out, so the answer has the same members
// for each release. Their order is fixed too: a test compares the dumped text.
Json offer(UpdateManifest const& m, std::string const& manifest_url, bool force_update, bool stale)
{
    return Json {
        { "version", m.version },
        { "current_version", PRODUCT_VERSION },
        { "latest_version_code", m.version_code },
        { "current_version_code", parse_version_code(PRODUCT_VERSION) },
        { "notes", optional_json(m.notes) },
        { "pub_date", optional_json(m.pub_date) },
        { "release_url", optional_json(m.release_url) },
        { "action_url", optional_json(m.action_url) },
        { "package_url", optional_json(m.package_url) },
        { "distribution_type", optional_json(m.distribution_type) },
        { "download_url", optional_json(m.download_url) },
        { "download_sha256", optional_json(m.download_sha256) },
        { "upgrade_mode", optional_json(m.upgrade_mode) },
        { "criticality", optional_json(m.criticality) },
        { "min_supported_version_code", optional_json(m.min_supported_version_code) },
        { "force_below_version_code", optional_json(m.force_below_version_code) },
        { "force_update", force_update },
        { "app_id", m.app_id },
        { "product_domain", m.product_domain },
        { "platform", m.platform },
        { "channel", m.channel },
        { "manifest_url", manifest_url },
        { "schema_version", m.schema_version },
        { "legal_required_revision", optional_json(m.required_legal_revision) },
        { "legal_content_hash", optional_json(m.legal_content_hash) },
        { "user_agreement_url", optional_json(m.user_agreement_url) },
        { "privacy_policy_url", optional_json(m.privacy_policy_url) },
        { "cache_ttl_seconds", m.cache_ttl_seconds },
        { "emergency_ttl_seconds", m.emergency_ttl_seconds },
        { "stale", stale },
    };
}

// Answers from the cache after a failed fetch or validation; the failure is recorded first.
Json fall_back(std::optional<CachedManifest> const& previous, uint64_t now, std::string const& manifest_url,
    UpdateConfig const& config, UpdateLog const& log, std::string const& line)
{
    if (previous)
        write_manifest_cache(with_failure_recorded(*previous, now));
    log(line);
    auto const cached = read_manifest_cache();
    if (!cached)
        return nullptr;
    // The answer names the address of this check, not the one stored in the record.
    return use_cached_manifest(*cached, manifest_url, config.product_domain, log).value_or(nullptr);
}

} // namespace

void log_to_stderr(std::string const& line)
{
    std::fputs(line.c_str(), stderr);
}

Result<Json> fetch_update_manifest(std::string const& url, UpdateConfig const& config)
{
    auto response = TRY(http_get(HttpRequest {
        .url = url,
        .headers = { "X-Lumvexa-App-Id: " + std::string(UPDATE_APP_ID) },
        .ca_file = config.ca_file,
        .max_body_bytes = MAX_MANIFEST_BYTES,
    }));
    // The status is judged before the body, so an error page that is not JSON is still reported by
    // its status.
    if (response.status < 200 || response.status > 299)
        return error("Manifest request failed: " + http_status_text(response.status));
    // http_get can succeed and still carry a body_error, when the headers arrived but the body was
    // too long or timed out.
    if (!response.body_error.empty())
        return error("Invalid update manifest JSON: " + response.body_error);
    auto value = parse_json_document(response.body);
    if (!value)
        return error("Invalid update manifest JSON: " + value.error());
    return value.release_value();
}

Result<std::optional<UpdateManifest>> newer_release(Json const& manifest, std::string_view platform, std::string_view channel,
    std::string_view product_domain)
{
    auto m = TRY(validate_update_manifest(manifest, platform, channel, product_domain));
    // Equal codes count as not newer. Validation has come first, so a broken manifest is an error
    // even when its version is old.
    if (m.version_code <= parse_version_code(PRODUCT_VERSION))
        return std::optional<UpdateManifest>();
    return std::optional(std::move(m));
}

Result<std::optional<Json>> evaluate_update_policy(Json const& manifest, std::string const& manifest_url, std::string_view platform,
    std::string_view channel, bool stale, std::string_view product_domain)
{
    auto const release = TRY(newer_release(manifest, platform, channel, product_domain));
    if (!release)
        return std::optional<Json>();
    auto const& m = *release;
    uint64_t const current = parse_version_code(PRODUCT_VERSION);
    // Any one of the four conditions is enough. The limits are strict: at code 1002003 a minimum
    // of 1002004 forces the update, a minimum of 1002003 does not.
    bool const forced = (m.min_supported_version_code && current < *m.min_supported_version_code)
        || (m.force_below_version_code && current < *m.force_below_version_code) || is_required_text(m.upgrade_mode)
        || is_required_text(m.criticality);
    return std::optional(offer(m, manifest_url, forced, stale));
}

std::optional<Json> use_cached_manifest(CachedManifest const& record, std::string const& manifest_url, std::string_view product_domain,
    UpdateLog const& log)
{
    // The platform and channel come from the record, so a manifest that does not match its own
    // record is refused here.
    auto outcome = evaluate_update_policy(record.manifest, manifest_url, record.platform, record.channel, true, product_domain);
    if (!outcome) {
        log("Lumvexa stale update manifest ignored: " + outcome.error() + "\n");
        return std::nullopt;
    }
    // An ordinary update is offered only from a freshly fetched manifest.
    if (!*outcome || !(**outcome)["force_update"].get<bool>())
        return std::nullopt;
    return *outcome;
}

bool is_required_text(std::optional<std::string> const& text)
{
    if (!text)
        return false;
    auto const trimmed = trim_unicode_whitespace(*text);
    constexpr std::string_view required = "required";
    // Equal lengths keep the index below in range and refuse longer words: " REQUIRED " trims to 8
    // characters and goes on, "required!" has 9.
    if (trimmed.size() != required.size())
        return false;
    for (size_t i = 0; i < required.size(); ++i) {
        char c = trimmed[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != required[i])
            return false;
    }
    return true;
}

Json check_for_update(UpdateConfig const& config, UpdateLog const& log)
{
    if (config.is_development())
        return nullptr;
    // Taken before the request, so both a success and a failure are stamped with the start of the
    // check.
    uint64_t const now = now_unix();
    auto const previous = read_manifest_cache();
    std::string const& url = config.manifest_url;
    auto fetched = fetch_update_manifest(url, config);
    if (!fetched)
        return fall_back(previous, now, url, config, log, "Lumvexa update manifest fetch failed: " + fetched.error() + "\n");
    auto outcome = evaluate_update_policy(*fetched, url, config.platform, config.manifest_channel, false, config.product_domain);
    if (!outcome)
        return fall_back(previous, now, url, config, log, "Lumvexa update manifest parse failed: " + outcome.error() + "\n");
    // Reached also when the manifest offers nothing newer; the record is renewed and earlier
    // failures are cleared.
    write_manifest_cache(CachedManifest {
        .fetched_at_unix = now,
        .manifest_url = url,
        .app_id = std::string(UPDATE_APP_ID),
        .product_domain = config.product_domain,
        .platform = config.platform,
        .channel = config.manifest_channel,
        .manifest = *fetched,
        .last_failure_at_unix = std::nullopt,
        .failure_count = 0,
    });
    return outcome->value_or(nullptr);
}

} // namespace lumvexa
