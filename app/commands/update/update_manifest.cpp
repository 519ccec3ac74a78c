/*
 * Turns an update manifest in JSON into a checked UpdateManifest record. validate_update_manifest
 * first walks the whole document for web links, then chooses the v2 or the legacy reader by
 * schema_version; a v2 manifest must also match its own integrity hash before its fields are read.
 * The readers look values up through lists of alternative paths and leave a missing platform or
 * channel empty, which check_identity then fills in and compares, so it has to run after them. The
 * hash is taken over the text of the JSON writer here, so a change in how that writer spells a
 * value changes which manifests are accepted.
 */
#include "commands/update/update_manifest.h"

#include "commands/update/update_channel.h"
#include "commands/update/web_url.h"
#include "core/text.h"

#include <openssl/sha.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <sys/utsname.h>

namespace lumvexa {

namespace {

constexpr uint64_t U64_MAX = std::numeric_limits<uint64_t>::max();

// Comparing with the maximum minus b avoids the overflow that testing a + b directly would run
// into.
uint64_t saturating_add(uint64_t a, uint64_t b) { return a > U64_MAX - b ? U64_MAX : a + b; }
// The test for zero comes first because it guards the division.
uint64_t saturating_mul(uint64_t a, uint64_t b) { return b != 0 && a > U64_MAX / b ? U64_MAX : a * b; }

// An optional "+" and one or more digits that fit 64 bits.
std::optional<uint64_t> parse_unsigned(std::string_view text)
{
    // std::from_chars accepts no plus sign, so one is taken off here; a second one then fails the
    // digit test.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    // The empty check is needed because all_of holds for an empty range, which would let "" or "+"
    // through.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t value = 0;
    auto const [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond 64 bits, such as 18446744073709551616, is reported by from_chars as out of
    // range and gives nothing rather than a cut-off value.
    if (failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Json const* member(Json const& value, std::string_view key)
{
    // The answer points into the given JSON and lasts only as long as that stays unchanged. A
    // member that holds JSON null is still found, which differs from the null pointer for a
    // missing one.
    if (!value.is_object())
        return nullptr;
    auto const found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

// Follows "section.key" paths; "latest" is the manifest itself when it has no such member.
Json const* resolve(Json const& manifest, std::string_view path)
{
    Json const* value = &manifest;
    bool first = true;
    while (true) {
        size_t const dot = path.find('.');
        if (dot == std::string_view::npos)
            return member(*value, path);
        auto const section = path.substr(0, dot);
        // With {"version_code": 7} the path "latest.version_code" skips its first section and
        // finds 7 at the top level. Only a leading "latest" is skipped, and only when the member
        // is absent; if it exists but is no object, the lookup ends with nothing.
        if (!(first && section == "latest" && member(manifest, "latest") == nullptr)) {
            value = member(*value, section);
            if (value == nullptr)
                return nullptr;
        }
        first = false;
        path.remove_prefix(dot + 1);
    }
}

std::optional<std::string> text_value(Json const* value)
{
    // A blank text or a value of another type counts as absent, so that callers go on to their
    // next path or default.
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    auto const trimmed = trim_unicode_whitespace(value->get_ref<std::string const&>());
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<uint64_t> unsigned_value(Json const* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->is_number_unsigned())
        return value->get<uint64_t>();
    // This branch takes non-negative numbers stored as signed, as JSON built in code may hold
    // them. Negative numbers and fractions end up as absent.
    if (value->is_number_integer() && value->get<int64_t>() >= 0)
        return static_cast<uint64_t>(value->get<int64_t>());
    // Numbers written as text are accepted too: " +12 " gives 12.
    if (value->is_string())
        return parse_unsigned(trim_unicode_whitespace(value->get_ref<std::string const&>()));
    return std::nullopt;
}

std::optional<std::string> first_text(Json const& manifest, std::initializer_list<std::string_view> paths)
{
    // The order of the paths is their precedence. A path whose value is blank or of the wrong type
    // does not stop the search.
    for (auto const path : paths) {
        if (auto text = text_value(resolve(manifest, path)))
            return text;
    }
    return std::nullopt;
}

std::optional<uint64_t> first_unsigned(Json const& manifest, std::initializer_list<std::string_view> paths)
{
    // Zero is a valid answer and ends the search; only a value that cannot be read as an unsigned
    // number moves on to the next path.
    for (auto const path : paths) {
        if (auto number = unsigned_value(resolve(manifest, path)))
            return number;
    }
    return std::nullopt;
}

// The entry's link: a text entry ends the search even when blank.
std::optional<std::string> entry_link(Json const* entry, bool& decided)
{
    // The flag tells a blank text entry, which gives an empty link, from an entry without a usable
    // link, after which the caller may try another section.
    if (entry != nullptr && entry->is_string()) {
        decided = true;
        return std::string(trim_unicode_whitespace(entry->get_ref<std::string const&>()));
    }
    if (entry == nullptr)
        return std::nullopt;
    if (auto url = text_value(member(*entry, "url")))
        return url;
    return text_value(member(*entry, "download_url"));
}

std::optional<std::string> platform_download_link(Json const* value)
{
    if (value == nullptr)
        return std::nullopt;
    // An object entry under "platforms" that has neither a url nor a download_url lets the search
    // go on to "downloads".
    for (auto const section : { "platforms", "downloads" }) {
        bool decided = false;
        auto link = entry_link(lookup_platform_download(*value, section), decided);
        if (link || decided)
            return link;
    }
    return std::nullopt;
}

std::optional<std::string> platform_digest(Json const* value)
{
    if (value == nullptr)
        return std::nullopt;
    // Unlike the link search, a plain text entry is passed over here, since it has no members that
    // could hold a digest.
    for (auto const section : { "platforms", "downloads" }) {
        if (Json const* entry = lookup_platform_download(*value, section)) {
            if (auto digest = text_value(member(*entry, "sha256")))
                return digest;
            if (auto digest = text_value(member(*entry, "download_sha256")))
                return digest;
        }
    }
    return std::nullopt;
}

Json const* latest_section(Json const& manifest)
{
    // The result is never null: without a "latest" member the manifest itself plays that part.
    Json const* latest = member(manifest, "latest");
    return latest == nullptr ? &manifest : latest;
}

template<typename T>
std::optional<T> either(std::optional<T> first, std::optional<T> second)
{
    // Whether a value is set decides, not its content, so an empty link in the first place still
    // wins over the second. Both arguments have been worked out by the time of the call.
    return first ? first : second;
}

std::string_view hex_digest_body(std::string_view digest, std::string& lowered)
{
    // For " sha256:AB" the result is "ab". It is a view of the caller's string `lowered`, which
    // must outlive it and stay unchanged. The prefix is recognised in lower case only, and
    // "sha256:" alone gives an empty result.
    digest = trim_unicode_whitespace(digest);
    if (digest.starts_with("sha256:"))
        digest.remove_prefix(7);
    lowered.assign(digest);
    std::ranges::transform(lowered, lowered.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered;
}

std::string write_double(double value)
{
    // Negative zero equals zero in a comparison, so the sign bit is asked to keep "-0.0" apart.
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same value.
    // The scientific form is then taken apart into digits and exponent: 1500 arrives as "1.5e+03"
    // and becomes the digits "15" with exponent 3.
    auto const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view const text(buffer, static_cast<size_t>(end - buffer));
    size_t const e = text.find('e');
    bool const negative = text.front() == '-';
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // The plus sign is stepped over because from_chars refuses it, while a minus is left in place
    // for it to read.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    std::string out = negative ? "-" : "";
    // Exponents from -5 to 15 are written as plain decimals. 0.00012 has the digits "12" and
    // exponent -4, so three zeros follow the point; 1500 has four whole places, so "15" is padded
    // to "1500" and gets ".0"; 12.5 is split after two digits.
    if (exponent >= -5 && exponent <= 15) {
        if (exponent < 0) {
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else {
            auto const whole = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= whole)
                out += digits + std::string(whole - digits.size(), '0') + ".0";
            else
                out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
        return out;
    }
    // Outside that range the exponent is written without padding: 1.25e-07 from to_chars becomes
    // "1.25e-7", and 1e16 becomes "1e+16".
    out += digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exponent));
    return out;
}

void write_json(Json const& value, int indent, int depth, std::string& out)
{
    // A negative indent means one line without spaces; zero still breaks lines but does not indent
    // them.
    auto const newline = [&](int level) {
        if (indent >= 0)
            out += '\n' + std::string(static_cast<size_t>(indent * level), ' ');
    };
    switch (value.type()) {
    case Json::value_t::object:
    case Json::value_t::array: {
        bool const object = value.is_object();
        out += object ? '{' : '[';
        // Empty containers are closed at once, so that no line break lands between their brackets.
        if (value.empty()) {
            out += object ? '}' : ']';
            return;
        }
        bool first = true;
        // For an array, items() supplies the index as the key, which is why the key is written
        // only for objects.
        for (auto const& [key, element] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            newline(depth + 1);
            if (object) {
                // The strict handler throws on text that is not valid UTF-8 instead of replacing
                // it; write_manifest_json turns that exception into an error.
                out += Json(key).dump(-1, ' ', false, Json::error_handler_t::strict);
                out += indent >= 0 ? ": " : ":";
            }
            write_json(element, indent, depth + 1, out);
        }
        newline(depth);
        out += object ? '}' : ']';
        return;
    }
    // Floats go through write_double rather than the library's own dump, so that their spelling in
    // the hashed text is settled here.
    case Json::value_t::number_float:
        out += write_double(value.get<double>());
        return;
    default:
        out += value.dump(-1, ' ', false, Json::error_handler_t::strict);
    }
}

std::string manifest_digest(std::string_view canonical)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<unsigned char const*>(canonical.data()), canonical.size(), digest);
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // The high half of a byte comes first and the letters are lower case, as check_manifest_hash
    // compares the result with a lowered text.
    for (unsigned char byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::optional<std::string> app_id_value(Json const* value)
{
    // A numeric id is turned into its JSON text, so 42 becomes "42" and is compared with the
    // application's id. Treated as absent, it would be replaced by the default and pass.
    if (value != nullptr && value->is_number()) {
        auto written = write_manifest_json(*value);
        return written ? std::optional(written.release_value()) : std::nullopt;
    }
    return text_value(value);
}

Result<void> check_manifest_hash(Json const& manifest)
{
    Json const* integrity = member(manifest, "integrity");
    auto const hash = integrity == nullptr
        ? std::nullopt
        : either(text_value(member(*integrity, "manifest_hash")), text_value(member(*integrity, "manifestHash")));
    if (!hash)
        return error("Manifest missing integrity.manifest_hash.");
    // Only emptiness is tested on the returned view; the normalised hash itself stays in
    // `expected` for the comparison below.
    std::string expected;
    if (hex_digest_body(*hash, expected).empty())
        return error("Manifest integrity.manifest_hash is empty.");
    // The hash fields are blanked in a copy, which leaves the caller's manifest as it was for the
    // field readers.
    auto copy = canonicalize_manifest(manifest);
    // A hash cannot cover itself, so its value is set to null while the key stays. The side that
    // makes the manifest has to hash the same form, with "manifest_hash":null in it rather than
    // without the member. Only a spelling that is present is touched; adding the other one would
    // change the text.
    if (auto const copied = copy.find("integrity"); copied != copy.end() && copied->is_object()) {
        for (auto const key : { "manifest_hash", "manifestHash" })
            if (copied->contains(key))
                (*copied)[key] = nullptr;
    }
    auto canonical = write_manifest_json(copy);
    if (!canonical)
        return error("Could not canonicalize manifest: " + canonical.error());
    if (manifest_digest(*canonical) != expected)
        return error("Manifest integrity hash mismatch.");
    return {};
}

// In the path lists the earlier name wins. Because resolve skips an absent "latest", a path such
// as "latest.body" also finds a top-level "body". Optional fields stay unset when nothing is
// found, while platform, channel and version become empty texts for the later checks to handle.
UpdateManifest read_v2_fields(Json const& m, std::string_view product_domain)
{
    UpdateManifest r;
    r.schema_version = MANIFEST_V2_SCHEMA;
    r.app_id = either(app_id_value(resolve(m, "app.app_id")), app_id_value(resolve(m, "app_id"))).value_or(std::string(UPDATE_APP_ID));
    r.product_domain = first_text(m, { "app.product_domain", "app.productDomain", "product_domain", "productDomain" })
                           .value_or(std::string(product_domain));
    r.platform = first_text(m, { "target.platform", "platform" }).value_or("");
    r.channel = first_text(m, { "target.channel", "channel" }).value_or("");
    r.version = first_text(m,
        { "latest.version_name", "latest.versionName", "latest.version", "latest_version.version_number",
            "latest_version.versionNumber", "latest_version.version_name", "latest_version.versionName", "latest_version.version",
            "version" })
                    .value_or("");
    // Without an explicit code, one is derived from the version text, so this must follow the
    // reading of the version.
    r.version_code = first_unsigned(m, { "latest.version_code", "latest_version.version_code", "version_code" })
                         .value_or(parse_version_code(r.version));
    r.notes = first_text(m,
        { "latest.release_notes", "latest.releaseNotes", "latest_version.release_notes", "latest_version.releaseNotes",
            "release_notes", "latest.body", "latest.notes", "notes" });
    r.pub_date = first_text(m,
        { "latest.released_at", "latest.releasedAt", "latest.pubDate", "latest.pub_date", "latest_version.released_at",
            "latest_version.releasedAt", "pub_date" });
    r.release_url = first_text(m,
        { "links.release_notes_url", "links.releaseNotesUrl", "latest.release_notes_url", "latest.releaseNotesUrl",
            "latest.links.release_notes_url", "latest.releaseUrl", "latest.release_url", "release_url" });
    r.action_url = first_text(m, { "distribution.action_url", "distribution.actionUrl", "links.action_url", "links.actionUrl" });
    r.package_url = first_text(m, { "distribution.package_url", "distribution.packageUrl", "download.package_url", "download.packageUrl" });
    r.distribution_type = first_text(m, { "distribution.type", "download.distribution_type", "download.distributionType" });
    // An entry under "latest" goes before one at the top level; without "latest" both calls look
    // at the same object.
    r.platform_download_url = either(platform_download_link(latest_section(m)), platform_download_link(&m));
    // The general links take precedence over the platform's own entry here, so download_url may
    // name something that is not specific to this machine. platform_download_url keeps the
    // specific link apart for callers that need it.
    r.download_url = either(either(either(r.action_url, r.package_url), first_text(m, { "download.url", "latest.download_url", "latest.downloadUrl" })),
        r.platform_download_url);
    // The order mirrors that of the links: a general digest first, then the platform entry in
    // "latest", then the one at the top level.
    r.download_sha256 = either(first_text(m,
                                   { "distribution.sha256", "download.sha256", "latest.download_sha256", "latest.downloadSha256",
                                       "download_sha256", "downloadSha256" }),
        either(platform_digest(latest_section(m)), platform_digest(&m)));
    r.upgrade_mode = first_text(m, { "policy.upgrade_mode", "upgrade_mode" });
    r.criticality = first_text(m, { "policy.criticality", "criticality" });
    r.min_supported_version_code = first_unsigned(m, { "policy.min_supported_version_code", "min_supported_version_code" });
    r.force_below_version_code = first_unsigned(m, { "policy.force_below_version_code", "force_below_version_code" });
    r.required_legal_revision = first_text(m, { "legal.required_revision", "required_legal_revision" });
    r.legal_content_hash = first_text(m,
        { "legal.legal_content_hash", "legal.legalContentHash", "legal.content_hash", "legal.contentHash", "legal_content_hash" });
    r.user_agreement_url = first_text(m,
        { "legal.user_agreement_url", "legal.userAgreementUrl", "links.user_agreement_url", "links.userAgreementUrl",
            "user_agreement_url", "userAgreementUrl" });
    r.privacy_policy_url = first_text(m,
        { "legal.privacy_policy_url", "legal.privacyPolicyUrl", "links.privacy_policy_url", "links.privacyPolicyUrl",
            "privacy_policy_url", "privacyPolicyUrl" });
    // The defaults are twelve hours for the ordinary lifetime and five minutes for the emergency
    // one. An explicit 0 is a readable number and is kept.
    r.cache_ttl_seconds = first_unsigned(m, { "cache.ttl_seconds", "cache_ttl_seconds" }).value_or(43200);
    r.emergency_ttl_seconds = first_unsigned(m, { "cache.emergency_ttl_seconds" }).value_or(300);
    return r;
}

// Legacy manifests hold nearly everything at the top level and have fewer alternative names. The
// record has the same shape as for v2, so the checks after it need not know which reader ran.
UpdateManifest read_legacy_fields(Json const& m, std::string_view product_domain)
{
    UpdateManifest r;
    r.schema_version = LEGACY_MANIFEST_SCHEMA;
    r.app_id = app_id_value(member(m, "app_id")).value_or(std::string(UPDATE_APP_ID));
    r.product_domain = first_text(m, { "product_domain" }).value_or(std::string(product_domain));
    r.platform = first_text(m, { "platform" }).value_or("");
    r.channel = first_text(m, { "channel" }).value_or("");
    r.version = first_text(m, { "version" }).value_or("");
    r.version_code = first_unsigned(m, { "version_code", "latest_version_code" }).value_or(parse_version_code(r.version));
    r.notes = first_text(m, { "notes", "body" });
    r.pub_date = first_text(m, { "pub_date", "pubDate" });
    r.release_url = first_text(m, { "release_url", "releaseUrl", "links.release_notes_url" });
    r.platform_download_url = platform_download_link(&m);
    // As in v2, a general link goes before the platform's entry.
    r.download_url = either(first_text(m, { "download_url" }), r.platform_download_url);
    r.download_sha256 = either(first_text(m, { "download_sha256" }), platform_digest(&m));
    r.upgrade_mode = first_text(m, { "upgrade_mode" });
    r.criticality = first_text(m, { "criticality" });
    r.min_supported_version_code = first_unsigned(m, { "min_supported_version_code" });
    r.force_below_version_code = first_unsigned(m, { "force_below_version_code" });
    r.required_legal_revision = first_text(m, { "required_legal_revision" });
    r.legal_content_hash = first_text(m, { "legal_content_hash" });
    r.user_agreement_url = first_text(m, { "user_agreement_url" });
    r.privacy_policy_url = first_text(m, { "privacy_policy_url" });
    r.cache_ttl_seconds = first_unsigned(m, { "cache.ttl_seconds" }).value_or(43200);
    r.emergency_ttl_seconds = first_unsigned(m, { "cache.emergency_ttl_seconds" }).value_or(300);
    return r;
}

Result<void> check_identity(UpdateManifest& record, std::string_view expected_platform, std::string_view expected_channel,
    std::string_view product_domain)
{
    // The readers put the expected id and domain in place of missing ones, so these two
    // comparisons fail only for a manifest that names something else.
    if (record.app_id != UPDATE_APP_ID)
        return error("Manifest app_id mismatch: " + record.app_id);
    if (record.product_domain != product_domain)
        return error("Manifest product_domain mismatch: " + record.product_domain);
    // A manifest that leaves out its platform or channel is taken to fit the request. The gaps are
    // filled in the record before the comparison, and callers see the filled values.
    if (record.platform.empty())
        record.platform = expected_platform;
    if (record.channel.empty())
        record.channel = expected_channel;
    if (record.platform != expected_platform || record.channel != expected_channel)
        return error("Manifest channel mismatch: expected " + std::string(expected_platform) + "/" + std::string(expected_channel)
            + ", got " + record.platform + "/" + record.channel);
    return {};
}

Result<void> check_links(UpdateManifest const& record, std::string_view product_domain)
{
    TRY(check_legal_url(record.user_agreement_url, product_domain));
    TRY(check_legal_url(record.privacy_policy_url, product_domain));
    return check_download_sha256(record.download_sha256);
}

} // namespace

// "1.4.0" gives 1 * 1000000 + 4 * 1000 + 0 = 1004000. Codes order versions properly as long as the
// second and third pieces stay below 1000.
uint64_t parse_version_code(std::string_view version)
{
    // Anything from the first "-" or "+" on is dropped, so "1.4.0-beta" has the same code as
    // "1.4.0".
    version = version.substr(0, version.find_first_of("-+"));
    uint64_t code = 0;
    for (uint64_t const scale : { 1000000ULL, 1000ULL, 1ULL }) {
        size_t const dot = version.find('.');
        auto const piece = version.substr(0, dot);
        // A piece that is missing or not a number counts as 0, so "2" gives 2000000. Saturation
        // makes a huge piece yield the largest code instead of wrapping round to a small one.
        code = saturating_add(code, saturating_mul(parse_unsigned(piece).value_or(0), scale));
        // After the last piece the rest becomes empty, which makes the remaining rounds add 0; a
        // fourth piece is never reached.
        version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    }
    return code;
}

std::optional<std::string> read_text_field(Json const& value, std::string_view key)
{
    // The same rules hold as for the manifest's own fields: the text is trimmed, and a blank one
    // counts as absent.
    return text_value(member(value, key));
}

std::optional<uint64_t> read_unsigned_field(Json const& value, std::string_view key)
{
    return unsigned_value(member(value, key));
}

std::array<std::string, 2> const& platform_download_keys()
{
    // The keys are worked out on the first call and kept; initialising a local static is
    // thread-safe. The plain key comes first and is preferred by lookup_platform_download, for
    // example "linux-x86_64" before "linux-x86_64-app".
    static auto const keys = [] {
#if defined(__x86_64__)
        std::string const architecture = "x86_64";
#elif defined(__aarch64__)
        std::string const architecture = "aarch64";
#else
        // On other processors the machine name is known only at run time, so the system is asked
        // for it.
        utsname name {};
        uname(&name);
        std::string const architecture = name.machine;
#endif
        return std::array { "linux-" + architecture, "linux-" + architecture + "-app" };
    }();
    return keys;
}

Json const* lookup_platform_download(Json const& value, std::string_view section)
{
    Json const* entries = member(value, section);
    if (entries == nullptr || !entries->is_object())
        return nullptr;
    // The first key that is present wins, whatever its entry holds; an unusable entry does not
    // lead on to the second key.
    for (auto const& key : platform_download_keys())
        if (Json const* entry = member(*entries, key))
            return entry;
    return nullptr;
}

// The result is a separate copy, which check_manifest_hash relies on when it blanks the hash
// fields in it.
Json canonicalize_manifest(Json const& manifest)
{
    // write_manifest_json puts the keys in byte order.
    return manifest;
}

Result<std::string> write_manifest_json(Json const& value, int indent)
{
    std::string out;
    out.reserve(128);
    // Writing throws a JSON exception for text that is not valid UTF-8; it is caught here so that
    // callers receive an ordinary error and no partly written text.
    try {
        // The manifest's objects are maps: their keys are written in byte order.
        write_json(with_sorted_keys(value), indent, 0, out);
    } catch (Json::exception const& failure) {
        return error(failure.what());
    }
    return out;
}

Result<void> check_product_domain_url(std::string_view url, std::string_view product_domain)
{
    auto const parsed = parse_web_url(url);
    if (!parsed)
        return error("Invalid URL " + std::string(url) + ": " + parsed.error());
    auto const product_host = product_domain.substr(product_domain.find("://") + 3);
    // The host must be equal as a whole, so subdomains are refused, and so is plain http on the
    // right host.
    if (parsed->scheme != "https" || parsed->host != product_host)
        return error("URL must use Lumvexa product domain: " + std::string(url));
    return {};
}

Result<void> check_legal_url(std::optional<std::string> const& url, std::string_view product_domain)
{
    // A missing link is fine; only one that is present has to meet the rules.
    if (!url)
        return {};
    TRY(check_product_domain_url(*url, product_domain));
    // The result is used without a test because check_product_domain_url has just parsed the same
    // text successfully.
    if (!parse_web_url(*url)->path.starts_with("/legal/"))
        return error("Legal URL must live under /legal/: " + *url);
    return {};
}

Result<void> check_download_sha256(std::optional<std::string> const& digest)
{
    if (!digest)
        return {};
    std::string lowered;
    auto const body = hex_digest_body(*digest, lowered);
    // Only lower-case letters need testing, as hex_digest_body has already lowered the text and
    // removed a "sha256:" prefix.
    bool const hex = std::ranges::all_of(body, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (body.size() != 64 || !hex)
        return error("Manifest download_sha256 must be a 64-character hex digest.");
    return {};
}

Result<void> check_manifest_urls(Json const& value, std::string_view product_domain)
{
    if (value.is_string()) {
        auto const& text = value.get_ref<std::string const&>();
        if (text.starts_with("http://") || text.starts_with("https://"))
            return check_product_domain_url(text, product_domain);
        return {};
    }
    if (value.is_array()) {
        for (auto const& element : value)
            TRY(check_manifest_urls(element, product_domain));
    } else if (value.is_object()) {
        // Members in ascending key order, so that of two bad links the same one is named whatever
        // the document's order.
        std::vector<std::pair<std::string const*, Json const*>> members;
        // Pointers to the keys and values avoid copying whole subtrees; they stay valid because
        // the document is not changed during the walk.
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(&it.key(), &*it);
        std::sort(members.begin(), members.end(), [](auto const& a, auto const& b) { return *a.first < *b.first; });
        for (auto const& [key, member] : members)
            TRY(check_manifest_urls(*member, product_domain));
    }
    return {};
}

Result<UpdateManifest> validate_update_manifest(Json const& manifest, std::string_view expected_platform,
    std::string_view expected_channel, std::string_view product_domain)
{
    // The links are checked before the schema is looked at, so a foreign link is reported ahead of
    // a bad hash or a missing version.
    TRY(check_manifest_urls(manifest, product_domain));
    Json const* schema = member(manifest, "schema_version");
    // Only this exact schema name, apart from surrounding whitespace, selects the v2 reader; a
    // missing or different one leads to the legacy reader.
    bool const v2 = schema != nullptr && schema->is_string()
        && trim_unicode_whitespace(schema->get_ref<std::string const&>()) == MANIFEST_V2_SCHEMA;
    UpdateManifest record;
    if (v2) {
        // The hash is checked before the fields are read, so a manifest that does not match it
        // never produces a record.
        TRY(check_manifest_hash(manifest));
        record = read_v2_fields(manifest, product_domain);
        TRY(check_identity(record, expected_platform, expected_channel, product_domain));
        if (record.version.empty())
            return error("Manifest missing latest.version_name.");
    } else {
        // The version is required before the identity is compared here, whereas v2 reports a wrong
        // identity first.
        if (!text_value(member(manifest, "version")))
            return error("Manifest missing version.");
        record = read_legacy_fields(manifest, product_domain);
        TRY(check_identity(record, expected_platform, expected_channel, product_domain));
    }
    TRY(check_links(record, product_domain));
    return record;
}

} // namespace lumvexa
