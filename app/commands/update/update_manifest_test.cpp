/*
 * Pins down how update manifests are read, hashed, written and refused, mostly through tables of
 * input and expected outcome. Inline JSON goes through parse() when it names the running
 * architecture, gets a matching hash from sealed_manifest() where the case must get past the
 * integrity check, and then reaches validate(), which fixes the expected platform and channel. An
 * accepted record is turned back into JSON by record_json() so that a case can list just the
 * fields it cares about. Refusals are compared by their exact message, so changing a wording or
 * the order of two checks breaks these tests. The tests share no mutable state and can run in any
 * order.
 */
#include "commands/update/update_manifest.h"

#include "core/json_file.h"
#include "test_support/update_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumvexa {
namespace {

using testing::sealed_manifest;

// Parses a manifest whose "@ARCH@" stands for the running architecture's download key.
Json parse(std::string_view text)
{
    // A copy is needed because the placeholder is replaced in place and the argument is a
    // read-only view.
    std::string replaced(text);
    // Each search restarts at the beginning, which still ends because a download key never
    // contains the placeholder; 6 is the placeholder's length. "@ARCH@-app" turns into
    // "linux-<arch>-app", the second download key, so one placeholder serves both spellings.
    for (size_t at; (at = replaced.find("@ARCH@")) != std::string::npos;)
        replaced.replace(at, 6, platform_download_keys()[0]);
    return Json::parse(replaced);
}

// The keys are the field names of UpdateManifest, and expectations look them up with at(), which
// throws on an unknown key. A field added to the struct must be added here before a case can name
// it.
Json record_json(UpdateManifest const& r)
{
    // An absent optional becomes null instead of being left out, so a case can demand absence by
    // writing null, and an empty text stays distinct from it. Both branches are wrapped in Json
    // because the conditional needs one common type for texts and numbers alike.
    auto const optional = [](auto const& value) { return value ? Json(*value) : Json(nullptr); };
    // The braces build an object, not an array, because each entry is a pair that starts with a
    // text.
    return {
        { "schema_version", r.schema_version },
        { "app_id", r.app_id },
        { "product_domain", r.product_domain },
        { "platform", r.platform },
        { "channel", r.channel },
        { "version", r.version },
        { "version_code", r.version_code },
        { "notes", optional(r.notes) },
        { "pub_date", optional(r.pub_date) },
        { "release_url", optional(r.release_url) },
        { "action_url", optional(r.action_url) },
        { "package_url", optional(r.package_url) },
        { "distribution_type", optional(r.distribution_type) },
        { "download_url", optional(r.download_url) },
        { "platform_download_url", optional(r.platform_download_url) },
        { "download_sha256", optional(r.download_sha256) },
        { "upgrade_mode", optional(r.upgrade_mode) },
        { "criticality", optional(r.criticality) },
        { "min_supported_version_code", optional(r.min_supported_version_code) },
        { "force_below_version_code", optional(r.force_below_version_code) },
        { "required_legal_revision", optional(r.required_legal_revision) },
        { "legal_content_hash", optional(r.legal_content_hash) },
        { "user_agreement_url", optional(r.user_agreement_url) },
        { "privacy_policy_url", optional(r.privacy_policy_url) },
        { "cache_ttl_seconds", r.cache_ttl_seconds },
        { "emergency_ttl_seconds", r.emergency_ttl_seconds },
    };
}

// The product domain stays at its default. Cases that name "beta" or "macos" are refused because
// of the platform and channel fixed here.
Result<UpdateManifest> validate(Json const& manifest)
{
    return validate_update_manifest(manifest, "linux", "official");
}

// Covers the arithmetic, the cutting of suffixes, pieces that count as 0, and both kinds of
// overflow: a piece too large to read, and a sum too large to hold.
TEST(UpdateManifest, VersionCodes)
{
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    struct Case {
        std::string_view version;
        uint64_t code;
    };
    // "1.1000.0" gives 1000000 + 1000 * 1000 = 2000000, the same as "2.0", since pieces are not
    // capped at 999. "+1.2.3" is all build suffix and gives 0, while "v1.2.3" loses just its major
    // piece and gives 2003. A major of 18446744073709551616 does not fit in 64 bits, so it counts
    // as 0 and leaves 2003; one that fits but overflows when multiplied or added gives the maximum
    // instead.
    for (auto const& [version, code] : std::initializer_list<Case> {
             { "1.3.5", 1003005 }, { "2.0", 2000000 }, { "1.2.3-beta.4", 1002003 }, { "1.2.3+build.7", 1002003 },
             { "1.2.3.4", 1002003 }, { "1.2.x", 1002000 }, { "v1.2.3", 2003 }, { "1.1000.0", 2000000 }, { "", 0 },
             { "+1.2.3", 0 }, { "1. 2.3", 1000003 }, { "18446744073709551615.0.0", max },
             { "18446744073709.999.999", max }, { "18446744073709551616.2.3", 2003 }, { "0.0.18446744073709551615", max } }) {
        EXPECT_EQ(parse_version_code(version), code) << version;
    }
}

// Both readers report an unusable member as nothing, with no error, which is what lets a caller
// fall back to another spelling or a default.
TEST(UpdateManifest, ValueRules)
{
    // "t" ends in an em space, so trimming has to cover Unicode whitespace and not just ASCII.
    // "big" is one above the largest 64-bit value, which "max" holds exactly.
    auto const object = Json::parse(R"({"t":"  x \u2003","blank":" ","n":5,"neg":-1,"d":300.0,"s":" +600 ","bad":"5s",
        "exp":"1e3","big":"18446744073709551616","max":18446744073709551615})");
    EXPECT_EQ(read_text_field(object, "t"), "x");
    // The number 5 is not converted to "5": a text field has to be a JSON text.
    for (auto const key : { "blank", "n", "missing" })
        EXPECT_EQ(read_text_field(object, key), std::nullopt) << key;
    // Looking up a key in an array yields nothing instead of throwing, so the readers can be given
    // any JSON value.
    EXPECT_EQ(read_text_field(Json::array({ "t" }), "t"), std::nullopt);
    EXPECT_EQ(read_unsigned_field(object, "n"), 5u);
    EXPECT_EQ(read_unsigned_field(object, "s"), 600u);
    EXPECT_EQ(read_unsigned_field(object, "max"), std::numeric_limits<uint64_t>::max());
    // 300.0 is refused although it is a whole number, because it is stored as a double. Numeric
    // texts take digits only, so "1e3" and "5s" are refused as a whole, not read up to the first
    // bad character.
    for (auto const key : { "neg", "d", "bad", "exp", "big", "blank", "t" })
        EXPECT_EQ(read_unsigned_field(object, key), std::nullopt) << key;
}

// When several places offer a value, the table fixes which one wins. In version 2, "latest" beats
// the top level, but an empty "latest" gives way to "latest_version". An unreadable version_code
// such as "1.3.5", 1003005.0 or -1 is dropped and the code is derived from the version, so "1.4.0"
// gives 1004000. A ttl of 0 in "cache" is a real value and beats the top-level 9. A top-level
// cache_ttl_seconds is honoured, whereas a top-level emergency_ttl_seconds is not and leaves 300.
TEST(UpdateManifest, CandidatePrecedence)
{
    // For downloads, the plain architecture key beats the "-app" key whatever their order in the
    // text. A blank text under a present key ends the search with an empty link, while an empty
    // object lets it go on to "downloads". The general download_url may come from distribution
    // while platform_download_url still comes from the platform entry. The manifest without a
    // schema_version follows other rules: its flat upgrade_mode beats policy, its
    // distribution.action_url is ignored, and its top-level cache_ttl_seconds of 5 leaves the
    // default 43200.
    struct Case {
        std::string_view manifest;
        std::string_view expected;
    };
    // Manifests naming "app_update_manifest_v2" get their hash stamped before validation.
    for (auto const& [manifest, expected] : std::initializer_list<Case> {
             { R"({"schema_version":"app_update_manifest_v2","version":"1.4.0","release_notes":"n","releaseNotes":"x"})",
                 R"({"version":"1.4.0","version_code":1004000,"notes":"n","schema_version":"app_update_manifest_v2",
                   "cache_ttl_seconds":43200,"emergency_ttl_seconds":300,"platform":"linux","channel":"official","app_id":"100001"})" },
             { R"({"schema_version":"app_update_manifest_v2","latest":{"version_name":"2.0.0","version":"1.9.0"},"version":"1.0.0"})",
                 R"({"version":"2.0.0","version_code":2000000})" },
             { R"({"schema_version":"app_update_manifest_v2","latest":{},"latest_version":{"version_number":"1.5.0"}})",
                 R"({"version":"1.5.0"})" },
             { R"({"schema_version":"app_update_manifest_v2","latest":null,"version":"1.6.0","releaseNotes":"hidden","body":"hidden","notes":"top"})",
                 R"({"version":"1.6.0","notes":"top"})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1.6.0","body":"flat"})", R"({"notes":"flat"})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1.3.5","version_code":" 1003006 "})", R"({"version_code":1003006})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1.4.0","version_code":"1.3.5"})", R"({"version_code":1004000})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1.4.0","version_code":1003005.0})", R"({"version_code":1004000})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1.4.0","version_code":-1})", R"({"version_code":1004000})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","cache":{"ttl_seconds":0},"cache_ttl_seconds":9})",
                 R"({"cache_ttl_seconds":0,"emergency_ttl_seconds":300})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","cache":{"ttl_seconds":"600","emergency_ttl_seconds":"60"}})",
                 R"({"cache_ttl_seconds":600,"emergency_ttl_seconds":60})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","cache_ttl_seconds":9,"emergency_ttl_seconds":9})",
                 R"({"cache_ttl_seconds":9,"emergency_ttl_seconds":300})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","distribution":{"action_url":"https://lumvexa.app/a","type":"release_page"},
                   "download":{"package_url":"https://lumvexa.app/p","url":"https://lumvexa.app/u"}})",
                 R"({"action_url":"https://lumvexa.app/a","package_url":"https://lumvexa.app/p","download_url":"https://lumvexa.app/a",
                   "distribution_type":"release_page"})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","platforms":{"@ARCH@-app":"https://lumvexa.app/app","@ARCH@":{"url":"https://lumvexa.app/x","sha256":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},
                   "darwin-x86_64":"https://lumvexa.app/mac"}})",
                 R"({"download_url":"https://lumvexa.app/x","platform_download_url":"https://lumvexa.app/x",
                   "download_sha256":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","distribution":{"package_url":"https://lumvexa.app/p"},
                   "latest":{"version":"1","downloads":{"@ARCH@-app":"https://lumvexa.app/latest-app"}},"platforms":{"@ARCH@":"https://lumvexa.app/top"}})",
                 R"({"download_url":"https://lumvexa.app/p","platform_download_url":"https://lumvexa.app/latest-app"})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","platforms":{"@ARCH@":" "},"downloads":{"@ARCH@":"https://lumvexa.app/d"}})",
                 R"({"download_url":"","platform_download_url":""})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","platforms":{"@ARCH@":{}},"downloads":{"@ARCH@":{"download_url":"https://lumvexa.app/d"}}})",
                 R"({"download_url":"https://lumvexa.app/d"})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","platforms":{"darwin-aarch64":"https://lumvexa.app/mac"}})",
                 R"({"download_url":null,"platform_download_url":null})" },
             { R"({"schema_version":"app_update_manifest_v2","version":"1","app":{"app_id":100001},"target":{"platform":"linux"},"channel":"official",
                   "policy":{"upgrade_mode":" required ","min_supported_version_code":"7"},"force_below_version_code":8,
                   "legal":{"contentHash":"h","required_revision":"r"},"links":{"userAgreementUrl":"https://lumvexa.app/legal/ua"}})",
                 R"({"app_id":"100001","upgrade_mode":"required","min_supported_version_code":7,"force_below_version_code":8,
                   "legal_content_hash":"h","required_legal_revision":"r","user_agreement_url":"https://lumvexa.app/legal/ua"})" },
             { R"({"version":" 1.4.0 ","body":"b","distribution":{"action_url":"https://lumvexa.app/a"},"policy":{"upgrade_mode":"required"},
                   "upgrade_mode":"optional","latest_version_code":"1004001","links":{"release_notes_url":"https://lumvexa.app/r"},
                   "cache_ttl_seconds":5,"downloads":{"@ARCH@":{"url":"https://lumvexa.app/d","sha256":" sha256:EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}}})",
                 R"({"schema_version":"lumvexa_update_manifest1","version":"1.4.0","version_code":1004001,"notes":"b","action_url":null,
                   "upgrade_mode":"optional","release_url":"https://lumvexa.app/r","cache_ttl_seconds":43200,"download_url":"https://lumvexa.app/d",
                   "platform_download_url":"https://lumvexa.app/d",
                   "download_sha256":"sha256:EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"})" },
         }) {
        auto document = parse(manifest);
        // Sealing comes after the placeholder is replaced, because the hash must match the final
        // content. The manifest without a schema_version stays unsealed, which also shows that it
        // needs no hash.
        if (document.value("schema_version", "") == MANIFEST_V2_SCHEMA)
            document = sealed_manifest(document);
        auto const record = validate(document);
        // The record may be read only on success, so a refused manifest is reported and skipped,
        // and the remaining rows still run.
        if (!record) {
            ADD_FAILURE() << manifest << ": " << record.error();
            continue;
        }
        auto const actual = record_json(*record);
        // Kept in a named variable because items() refers to the object instead of copying it, so
        // the object has to outlive the loop.
        auto const wanted = Json::parse(expected);
        // Compares just the listed keys; a field that a row leaves out may hold any value without
        // failing it.
        for (auto const& [key, value] : wanted.items())
            EXPECT_EQ(actual.at(key), value) << key << " of " << manifest;
    }
}

// First fixes the canonical text, then checks which spellings of a stored hash count as equal to
// the computed one. A change to key order, number format or escaping alters the text and with it
// the hash, so manifests already hashed would stop matching.
TEST(UpdateManifest, CanonicalTextAndHash)
{
    auto const manifest = Json::parse(R"({"b":[2,1],"a":1.50,"integrity":{"manifest_hash":"x"},"schema_version":"app_update_manifest_v2"})");
    auto copy = canonicalize_manifest(manifest);
    // The hash cannot cover its own value, so the field is set to null for the canonical text.
    // This is why one digest fits all the spellings tried below, whether prefixed, padded or in
    // upper case.
    copy["integrity"]["manifest_hash"] = nullptr;
    EXPECT_EQ(write_manifest_json(copy).value(),
        R"({"a":1.5,"b":[2,1],"integrity":{"manifest_hash":null},"schema_version":"app_update_manifest_v2"})");

    std::string_view const example_hash = "e658e13bde122f1d6bc0fee5283a2b3740c3692d442e9eddcb5a0bdd51c89150";
    std::string_view const both_hash = "3f36ac4b5f635d2d78f6829a35522a8e733edaa2195d043430429e5a16856d03";
    // Replaces the whole "integrity" member, so a row can also supply something that is not an
    // object, such as the bare text "sha256".
    auto const with_hash = [&](Json integrity) {
        auto result = manifest;
        result["integrity"] = std::move(integrity);
        return result;
    };
    std::string upper(example_hash);
    // The cast is needed because toupper returns an int. The digest holds ASCII only, so no
    // negative char is passed.
    std::ranges::transform(upper, upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    struct Case {
        Json manifest;
        std::string_view error;
    };
    // Carries both spellings of the hash key. With the right digest under "manifest_hash" the
    // manifest passes although "manifestHash" holds junk, so the first spelling decides.
    auto const both = [&](std::string_view hash) {
        return Json { { "integrity", { { "manifest_hash", hash }, { "manifestHash", "ignored" }, { "algorithm", "sha256" } } },
            { "schema_version", "app_update_manifest_v2" }, { "version", "1.4.0" } };
    };
    // The base manifest has no version, so "missing latest.version_name" means that the hash
    // matched and validation went on to a later check. Hex digits match in either case, but the
    // "sha256:" prefix must be lower case. A prefix with nothing after it is reported as empty,
    // while a blank text or an "integrity" that is not an object is reported as missing.
    for (auto const& [document, error] : std::initializer_list<Case> {
             { with_hash({ { "manifest_hash", "sha256:" + std::string(example_hash) } }), "Manifest missing latest.version_name." },
             { with_hash({ { "manifest_hash", upper } }), "Manifest missing latest.version_name." },
             { with_hash({ { "manifest_hash", "  " + std::string(example_hash) + "\n" } }), "Manifest missing latest.version_name." },
             { with_hash({ { "manifest_hash", "SHA256:" + std::string(example_hash) } }), "Manifest integrity hash mismatch." },
             { with_hash({ { "manifest_hash", "sha256:" } }), "Manifest integrity.manifest_hash is empty." },
             { with_hash({ { "manifest_hash", " " } }), "Manifest missing integrity.manifest_hash." },
             { with_hash("sha256"), "Manifest missing integrity.manifest_hash." },
             { both(both_hash), "" },
             { both(example_hash), "Manifest integrity hash mismatch." },
         }) {
        auto const result = validate(document);
        EXPECT_EQ(result ? "" : result.error(), error) << document.dump();
    }
}

// The writer's output is compared as exact text because manifest hashes depend on it byte for
// byte.
TEST(UpdateManifest, WritesDoublesInShortestForm)
{
    auto const numbers = Json::parse(R"([1.50,1e2,100,-3,0.00001,1e16,1.5e-7,-0.0,0.0,123456789012345.6,1e15,-2.5e-6])");
    // A double keeps a fraction so that it stays distinct from an integer: 1e2 becomes "100.0"
    // while 100 stays "100". Plain notation still holds at 0.00001 and 1e15; 2.5e-6 and 1e16 use
    // an exponent, with a "+" when it is positive and no zero padding. Negative zero keeps its
    // sign.
    EXPECT_EQ(write_manifest_json(numbers).value(),
        "[1.5,100.0,100,-3,0.00001,1e+16,1.5e-7,-0.0,0.0,123456789012345.6,1000000000000000.0,-2.5e-6]");
    // The input order k, e, a comes out as a, e, k without a call to canonicalize_manifest.
    // Control characters below 0x20 are escaped, with short forms where JSON has them, while 0x7f,
    // "/" and "é" are written as they are.
    EXPECT_EQ(write_manifest_json(Json::parse(R"({"k":"\"\\\b\t\n\f\r\u0001\u007f/é","e":{},"a":[]})")).value(),
        "{\"a\":[],\"e\":{},\"k\":\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\x7f/é\"}");
    // An empty array stays "[]" on one line even in pretty form, and no newline follows the last
    // bracket.
    EXPECT_EQ(write_manifest_json(Json::parse(R"({"a":[1,{"b":null}],"e":[]})"), 2).value(), "{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n  \"e\": []\n}");
    // Bytes that are not UTF-8 come back as a failed result, not as an exception.
    EXPECT_FALSE(write_manifest_json(Json("\xff")));
    // A downloaded "-0" is a double, so it hashes as "-0.0", unlike "0".
    EXPECT_EQ(write_manifest_json(parse_json_document("[-0,0,-1]").value()).value(), "[-0.0,0,-1]");
}

// Separates links that cannot be parsed, which name the parse problem, from links that parse but
// lead elsewhere, which get the product domain message.
TEST(UpdateManifest, Urls)
{
    struct Case {
        std::string_view url;
        std::string_view error; // after "Invalid URL <url>: ", or "domain" for the product domain refusal
    };
    for (auto const& [url, error] : std::initializer_list<Case> {
             { "https://lumvexa.app", "" },
             { "https://lumvexa.app:8443/any/path?q#f", "" },
             { "https://user:pw@LUMVEXA.app/x", "" },
             { "HTTPS://lumvexa.app/", "" },
             { "https:lumvexa.app/x", "" },
             { "https://lumvexa%2Eapp/", "" },
             { "http://lumvexa.app/x", "domain" },
             { "https://www.lumvexa.app/", "domain" },
             { "https://lumvexa.app./", "domain" },
             { "https://evil.example/@lumvexa.app", "domain" },
             { "https://lumvexa.app@evil.example/", "domain" },
             { "https://[::1]/", "domain" },
             { "https://xn--lumvex-bya.app/", "domain" },
             { "https://lumvexä.app/", "domain" },
             { "mailto:lumvexa.app", "domain" },
             { "http://", "empty host" },
             { "https://:443/", "empty host" },
             { "/legal/terms", "relative URL without a base" },
             { "https://lumvexa.app:99999/", "invalid port number" },
             { "https://lumvexa.app:8a/", "invalid port number" },
             { "https://lum vexa.app/", "invalid domain character" },
             { "https://lumvexa.app<x/", "invalid domain character" },
             { "https://127.0.0.1/", "invalid IPv4 address" },
         }) {
        auto const result = check_product_domain_url(url);
        // An empty expectation means the link is accepted, "domain" selects the product domain
        // message, and any other text is the reason placed after the quoted link.
        std::string const expected = error.empty() ? ""
            : error == "domain"                    ? "URL must use Lumvexa product domain: " + std::string(url)
                                                   : "Invalid URL " + std::string(url) + ": " + std::string(error);
        EXPECT_EQ(result ? "" : result.error(), expected) << url;
    }
}

// Legal links must pass the product domain check and also have a path under "/legal/"; an absent
// link or digest is accepted.
TEST(UpdateManifest, LegalLinksAndDigests)
{
    struct Case {
        std::optional<std::string> url;
        std::string_view error;
    };
    // Dot segments are resolved before the path is compared, so "/x/../legal/terms" passes and
    // "/legal/../admin" does not, though the message quotes the link as it was written. The
    // trailing slash is part of the prefix, which refuses "/legal" itself, and the comparison is
    // case-sensitive. A relative or foreign link gets its general URL error instead of the legal
    // one.
    for (auto const& [url, error] : std::initializer_list<Case> {
             { std::nullopt, "" },
             { "https://lumvexa.app/legal/terms", "" },
             { "https://lumvexa.app/legal/a%20b", "" },
             { "https://lumvexa.app/x/../legal/terms", "" },
             { "https://lumvexa.app/legal/../admin", "Legal URL must live under /legal/: https://lumvexa.app/legal/../admin" },
             { "https://lumvexa.app/legal", "Legal URL must live under /legal/: https://lumvexa.app/legal" },
             { "https://lumvexa.app", "Legal URL must live under /legal/: https://lumvexa.app" },
             { "https://lumvexa.app/Legal/terms", "Legal URL must live under /legal/: https://lumvexa.app/Legal/terms" },
             { "/legal/terms", "Invalid URL /legal/terms: relative URL without a base" },
             { "https://other.app/legal/terms", "URL must use Lumvexa product domain: https://other.app/legal/terms" },
         }) {
        auto const result = check_legal_url(url);
        EXPECT_EQ(result ? "" : result.error(), error) << url.value_or("(absent)");
    }
    std::string const hex(64, 'a');
    std::string const upper(64, 'F');
    struct Digest {
        std::optional<std::string> digest;
        bool valid;
    };
    // Surrounding blanks and a lower-case "sha256:" prefix are dropped, then exactly 64 hex digits
    // of either case must remain. hex + "0" has 65 digits and fails on length; hex.substr(1) + "g"
    // keeps the length at 64, so it fails on the character alone.
    for (auto const& [digest, valid] : std::initializer_list<Digest> { { std::nullopt, true }, { hex, true }, { " sha256:" + upper + " ", true },
             { "SHA256:" + hex, false }, { "sha256:", false }, { hex + "0", false }, { hex.substr(1) + "g", false } }) {
        auto const result = check_download_sha256(digest);
        EXPECT_EQ(result.has_value(), valid) << digest.value_or("(absent)");
        if (!result) {
            EXPECT_EQ(result.error(), "Manifest download_sha256 must be a 64-character hex digest.");
        }
    }
}

// Most rows break one rule, and some break two at once to show which check runs first. Links are
// checked before the hash, the hash before app_id, the channel before the version, and legal links
// before the download digest.
TEST(UpdateManifest, FailureOrder)
{
    // `seal` asks for a matching hash before validation. Rows leave it off when the failure comes
    // at or before the hash check, or when the schema is not version 2 and needs no hash.
    struct Case {
        Json manifest;
        bool seal;
        std::string_view error;
    };
    // update() overwrites at the top level, so a row can replace the valid default version with "
    // " to make it count as missing.
    auto const v2 = [](Json extra) {
        Json manifest = { { "schema_version", "app_update_manifest_v2" }, { "version", "1.4.0" } };
        manifest.update(extra);
        return manifest;
    };
    for (auto const& [manifest, seal, error] : std::initializer_list<Case> {
             { v2({ { "app_id", "7" }, { "notes", "http://lumvexa.app/x" } }), false, "URL must use Lumvexa product domain: http://lumvexa.app/x" },
             { v2({ { "notes", "see http://evil.example" } }), true, "" },
             // Of several bad links the first in ascending key order is named, at every depth.
             { v2({ { "zeta", "http://evil.example/z" }, { "alpha", { { "y", "http://evil.example/y" }, { "x", "http://evil.example/x" } } } }), false,
                 "URL must use Lumvexa product domain: http://evil.example/x" },
             { v2({ { "app_id", "7" }, { "integrity", { { "manifest_hash", "00" } } } }), false, "Manifest integrity hash mismatch." },
             { v2({ { "app_id", "7" } }), true, "Manifest app_id mismatch: 7" },
             { v2({ { "app", { { "app_id", 100001.0 } } } }), true, "Manifest app_id mismatch: 100001.0" },
             { v2({ { "productDomain", "https://lumvexa.app/" } }), true, "Manifest product_domain mismatch: https://lumvexa.app/" },
             { v2({ { "target", { { "platform", "linux" }, { "channel", " beta " } } } }), true,
                 "Manifest channel mismatch: expected linux/official, got linux/beta" },
             { v2({ { "version", " " }, { "channel", "beta" } }), true, "Manifest channel mismatch: expected linux/official, got linux/beta" },
             { v2({ { "version", " " } }), true, "Manifest missing latest.version_name." },
             { v2({ { "privacy_policy_url", "https://lumvexa.app/privacy" }, { "download_sha256", "x" } }), true,
                 "Legal URL must live under /legal/: https://lumvexa.app/privacy" },
             { v2({ { "download_sha256", "x" } }), true, "Manifest download_sha256 must be a 64-character hex digest." },
             { Json::array({ "https://lumvexa.app/", 1 }), false, "Manifest missing version." },
             { Json::array({ "http://" }), false, "Invalid URL http://: empty host" },
             { { { "schema_version", "app_update_manifest_v1" }, { "latest", { { "version", "2.0.0" } } } }, false, "Manifest missing version." },
             { { { "schema_version", "other" }, { "version", "2.0.0" }, { "app_id", 100001 } }, false, "" },
             { { { "schema_version", " app_update_manifest_v2 " }, { "version", "2.0.0" } }, false, "Manifest missing integrity.manifest_hash." },
             { { { "version", "2.0.0" }, { "platform", "macos" } }, false, "Manifest channel mismatch: expected linux/official, got macos/official" },
         }) {
        // Without sealing, a version 2 manifest would stop at the missing hash and the later
        // checks would never be reached.
        auto const result = validate(seal ? sealed_manifest(manifest) : manifest);
        EXPECT_EQ(result ? "" : result.error(), error) << manifest.dump();
    }
}

} // namespace
} // namespace lumvexa
