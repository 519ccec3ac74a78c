/*
 * Checks the update decision at three depths: the policy alone over a table of manifests, the
 * whole check against a local HTTPS server or a dead address, and http_get for time-outs and
 * trust. manifest() builds the documents, and CheckFixture gives a test its own cache file and
 * log, so that checks do not see each other's record. The failure tests look at the answer, the
 * log lines and what has become of a record planted beforehand. Policy cases are computed from
 * PRODUCT_VERSION, while server and offline cases use fixed versions such as 1.4.0 that must stay
 * above it.
 */
#include "commands/update/update_check.h"

#include "commands/update/http_client.h"
#include "core/product.h"
#include "test_support/test_support.h"
#include "test_support/update_fixtures.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::HttpAnswer;
using testing::LocalHttpsServer;
using testing::read_text;
using testing::ScopedEnv;
using testing::sealed_manifest;
using testing::TempDir;
using testing::write_text;

// Empty parts are left out of the document instead of being added as empty objects. Sealing comes
// last, because a member changed afterwards no longer fits the integrity hash; the tampered case
// below relies on that.
Json manifest(std::string_view version, Json policy = Json::object(), Json target = Json::object())
{
    Json m = { { "schema_version", "app_update_manifest_v2" }, { "version", version } };
    if (!target.empty())
        m["target"] = std::move(target);
    if (!policy.empty())
        m["policy"] = std::move(policy);
    return sealed_manifest(m);
}

// "major.minor.patch" of a version code.
std::string version_text(uint64_t code)
{
    // Undoes the code's arithmetic of major * 1000000 + minor * 1000 + patch: 2003004 gives 2,
    // then 2003 % 1000 = 3, then 4, so "2.3.4". Minor and patch must stay below 1000.
    return std::to_string(code / 1000000) + "." + std::to_string(code / 1000 % 1000) + "." + std::to_string(code % 1000);
}

// The program's own version code, and a version of the next major one.
uint64_t const OWN_CODE = parse_version_code(PRODUCT_VERSION);
// The division drops minor and patch: 1002003 becomes 1000000, plus 1000000 is 2000000, or
// "2.0.0". It needs OWN_CODE initialised first, so it has to stay below it.
std::string const NEXT_MAJOR = version_text(OWN_CODE / 1000000 * 1000000 + 1000000);

TEST(UpdatePolicy, Table)
{
    struct Case {
        Json manifest;
        // "error: <text>", "none", "offer" or "forced"
        std::string_view expected;
    };
    // Versions are derived from the running one, so the table survives a version change. With
    // 1.2.0, OWN_CODE - 1 is 1001999, or "1.1.999", which is older although its patch is larger.
    // The limit cases come in pairs around OWN_CODE to show that an equal limit does not force.
    // The linux document without a schema_version passes with no integrity hash, whereas
    // app_update_manifest_v2 demands one.
    for (auto const& [document, expected] : std::initializer_list<Case> {
             { manifest(PRODUCT_VERSION), "none" },
             { manifest(version_text(OWN_CODE - 1)), "none" },
             // The last patch of the minor version before.
             { manifest(version_text(OWN_CODE / 1000 * 1000 - 1)), "none" },
             { manifest(version_text(OWN_CODE + 1)), "offer" },
             { manifest(NEXT_MAJOR, { { "min_supported_version_code", OWN_CODE + 1 } }), "forced" },
             { manifest(NEXT_MAJOR, { { "min_supported_version_code", OWN_CODE } }), "offer" },
             { manifest(NEXT_MAJOR, { { "force_below_version_code", OWN_CODE + 1 } }), "forced" },
             { manifest(NEXT_MAJOR, { { "force_below_version_code", OWN_CODE } }), "offer" },
             { manifest(NEXT_MAJOR, { { "upgrade_mode", " REQUIRED " } }), "forced" },
             { manifest(NEXT_MAJOR, { { "upgrade_mode", "required!" } }), "offer" },
             { manifest(NEXT_MAJOR, { { "upgrade_mode", "mandatory" } }), "offer" },
             { manifest(NEXT_MAJOR, { { "criticality", "\tRequired\n" } }), "forced" },
             { manifest(NEXT_MAJOR, { { "criticality", "critical" } }), "offer" },
             { Json { { "version", NEXT_MAJOR }, { "platform", "linux" } }, "offer" },
             { Json { { "version", NEXT_MAJOR }, { "platform", "macos" } }, "error: Manifest channel mismatch: expected linux/official, got macos/official" },
             { Json { { "schema_version", "app_update_manifest_v2" }, { "version", NEXT_MAJOR } }, "error: Manifest missing integrity.manifest_hash." },
             { Json { { "version", NEXT_MAJOR }, { "app_id", "7" } }, "error: Manifest app_id mismatch: 7" },
         }) {
        auto const outcome = evaluate_update_policy(document, "https://m", "linux", "official", false);
        // The order matters: the error is ruled out before the optional is opened, and the
        // optional before the object inside is read.
        std::string const got = !outcome              ? "error: " + outcome.error()
            : !*outcome                               ? "none"
            : (**outcome)["force_update"].get<bool>() ? "forced"
                                                      : "offer";
        EXPECT_EQ(got, expected) << document.dump();
    }
}

TEST(UpdatePolicy, ResultCarriesAllThirtyKeys)
{
    auto const result = evaluate_update_policy(manifest(NEXT_MAJOR), "https://m/latest.json", "linux", "official", true).value().value();
    // Compares text, not objects, so that a changed key order or a missing null shows as well.
    // 43200 and 300 are the lifetimes answered although manifest() itself names none.
    EXPECT_EQ(result.dump(),
        R"({"version":")" + NEXT_MAJOR + R"(","current_version":")" + std::string(PRODUCT_VERSION) + R"(","latest_version_code":)"
            + std::to_string(parse_version_code(NEXT_MAJOR)) + R"(,"current_version_code":)" + std::to_string(OWN_CODE) + R"(,"notes":null,)"
                                                                                                                          R"("pub_date":null,"release_url":null,"action_url":null,"package_url":null,"distribution_type":null,"download_url":null,)"
                                                                                                                          R"("download_sha256":null,"upgrade_mode":null,"criticality":null,"min_supported_version_code":null,)"
                                                                                                                          R"("force_below_version_code":null,"force_update":false,"app_id":"100001","product_domain":"https://lumvexa.app",)"
                                                                                                                          R"("platform":"linux","channel":"official","manifest_url":"https://m/latest.json","schema_version":"app_update_manifest_v2",)"
                                                                                                                          R"("legal_required_revision":null,"legal_content_hash":null,"user_agreement_url":null,"privacy_policy_url":null,)"
                                                                                                                          R"("cache_ttl_seconds":43200,"emergency_ttl_seconds":300,"stale":true})");
}

// A check against a local server, with its own cache file and log.
struct CheckFixture {
    // Declared before cache, whose initialiser needs the path; members are destroyed in reverse,
    // so the variable goes before the folder it points into.
    TempDir folder;
    ScopedEnv cache { "LUMVEXA_UPDATE_CACHE_FILE", (folder / "cache/update-manifest-cache.json").string() };
    std::vector<std::string> log;

    fs::path cache_file() const { return folder / "cache/update-manifest-cache.json"; }

    // The build channel "stable" merely serves as one that is not "dev"; the manifest is still
    // judged by manifest_channel, which keeps its default "official". An empty ca_file selects the
    // system's trust store.
    Json check(std::string const& url, std::string const& ca_file = {}, std::string channel = "stable")
    {
        UpdateConfig const config { .channel = std::move(channel), .manifest_url = url, .product_domain = "https://lumvexa.app", .ca_file = ca_file };
        return check_for_update(config, [this](std::string const& line) { log.push_back(line); });
    }

    // Writes the record without validating the document, which lets a test plant a broken one. The
    // time 100 and the old address are marks that show later whether a record was kept and whose
    // address an answer carries.
    void cache_manifest(Json const& document, std::string channel = "official")
    {
        write_manifest_cache(CachedManifest { .fetched_at_unix = 100, .manifest_url = "https://old", .app_id = "100001", .product_domain = "https://lumvexa.app", .platform = "linux", .channel = std::move(channel), .manifest = document });
    }
};

// Nothing is expected to listen on port 1, so the connection fails without a server being set up.
constexpr char OFFLINE[] = "https://localhost:1/latest.json";

TEST(UpdateCheck, FetchesValidatesAndCaches)
{
    CheckFixture f;
    Json served = manifest("1.4.0");
    // The handler reads served by reference, so assigning a new manifest below changes what the
    // second check receives.
    LocalHttpsServer server([&](std::string const&) { return HttpAnswer { .body = served.dump() }; });
    auto const url = server.url("/updates/100001/linux/official/latest.json");

    auto const offered = f.check(url, server.ca_file());
    ASSERT_TRUE(offered.is_object()) << offered.dump();
    EXPECT_EQ(offered["version"], "1.4.0");
    EXPECT_EQ(offered["stale"], false);
    EXPECT_EQ(offered["manifest_url"], url);
    EXPECT_TRUE(f.log.empty());
    auto const request = server.requests().at(0);
    EXPECT_TRUE(request.starts_with("GET /updates/100001/linux/official/latest.json HTTP/1.1\r\n"));
    EXPECT_NE(request.find("User-Agent: Lumvexa/" + std::string(PRODUCT_VERSION) + " (100001)\r\n"), std::string::npos);
    EXPECT_NE(request.find("X-Lumvexa-App-Id: 100001\r\n"), std::string::npos);
    auto cached = read_manifest_cache().value();
    EXPECT_EQ(with_sorted_keys(cached.manifest), with_sorted_keys(served));
    EXPECT_EQ(cached.manifest_url, url);
    EXPECT_EQ(cached.failure_count, 0u);
    EXPECT_FALSE(cached.last_failure_at_unix);

    // The same version answers null and still renews the record.
    served = manifest(PRODUCT_VERSION);
    // Puts a failure into the record first; otherwise the zero count below would hold even if a
    // good check did not clear it.
    write_manifest_cache(with_failure_recorded(cached, 5));
    EXPECT_TRUE(f.check(url, server.ca_file()).is_null());
    cached = read_manifest_cache().value();
    EXPECT_EQ(with_sorted_keys(cached.manifest), with_sorted_keys(served));
    EXPECT_EQ(cached.failure_count, 0u);
    EXPECT_FALSE(cached.last_failure_at_unix);
}

TEST(UpdateCheck, FailuresFallBackOnACachedForcedUpdate)
{
    Json const forced = manifest("2.0.0", { { "upgrade_mode", "required" } });
    Json tampered = forced;
    // Changed after sealing, so the stored hash no longer fits; the version itself would be
    // acceptable.
    tampered["version"] = "9.0.0";
    // 2097152 spaces, twice the manifest limit, in front of a valid manifest: the size alone makes
    // this answer fail.
    std::string const big(2 << 20, ' ');
    LocalHttpsServer server([&](std::string const& path) {
        if (path == "/503")
            return HttpAnswer { .status = 503 };
        if (path == "/tampered")
            return HttpAnswer { .body = tampered.dump() };
        if (path == "/big")
            return HttpAnswer { .body = big + forced.dump() };
        if (path == "/to-http")
            return HttpAnswer { .status = 302, .headers = { "Location: http://localhost:9/latest.json" } };
        return HttpAnswer { .body = "not json" };
    });
    struct Case {
        std::string url;
        std::string log;
    };
    for (auto const& [url, line] : std::initializer_list<Case> {
             { server.url("/503"), "Lumvexa update manifest fetch failed: Manifest request failed: 503 Service Unavailable\n" },
             { server.url("/tampered"), "Lumvexa update manifest parse failed: Manifest integrity hash mismatch.\n" },
             { server.url("/big"), "Lumvexa update manifest fetch failed: Invalid update manifest JSON: response body exceeds 1048576 bytes\n" },
             { server.url("/to-http"), "Lumvexa update manifest fetch failed: Protocol \"http\" not supported or disabled in libcurl\n" },
             { "http://localhost:" + std::to_string(server.port()) + "/x", "Lumvexa update manifest fetch failed: Protocol \"http\" not supported or disabled in libcurl\n" },
             { server.url("/garbage"), "Lumvexa update manifest fetch failed: Invalid update manifest JSON: " },
         }) {
        // A fresh fixture for each case, so that the failure count starts at 0 and is exactly 1
        // afterwards.
        CheckFixture f;
        f.cache_manifest(forced);
        auto const answer = f.check(url, server.ca_file());
        ASSERT_TRUE(answer.is_object()) << url;
        EXPECT_EQ(answer["stale"], true);
        EXPECT_EQ(answer["force_update"], true);
        EXPECT_EQ(answer["manifest_url"], url);
        ASSERT_EQ(f.log.size(), 1u) << url;
        EXPECT_TRUE(f.log[0].starts_with(line)) << f.log[0];
        auto const cached = read_manifest_cache().value();
        EXPECT_EQ(with_sorted_keys(cached.manifest), with_sorted_keys(forced)) << "a bad manifest never replaces the record";
        EXPECT_EQ(cached.fetched_at_unix, 100u);
        EXPECT_EQ(cached.failure_count, 1u);
        EXPECT_TRUE(cached.last_failure_at_unix);
    }
    // Six cases make five requests; the redirect case counts once, for its HTTPS half.
    EXPECT_EQ(server.requests().size(), 5u) << "the plain-HTTP address is never asked";
}

TEST(UpdateCheck, OfflineAnswers)
{
    struct Case {
        std::string_view name;
        // Absent means no cache file at all; Json(nullptr) means a record whose manifest is null.
        std::optional<Json> cached;
        std::string channel;
        bool answered;
        std::string_view stale_line;
    };
    // The record's channel and the manifest's target are set apart in the fourth case: the record
    // says beta, the sealed document official, and the cached manifest is checked against the
    // record. An ordinary update is dropped without a second log line, as it is valid but not
    // forced.
    for (auto const& [name, cached, channel, answered, stale_line] : std::initializer_list<Case> {
             { "no cache", std::nullopt, "official", false, "" },
             { "ordinary update", manifest("1.4.0"), "official", false, "" },
             { "forced update", manifest("1.4.0", { { "criticality", "required" } }), "official", true, "" },
             { "edited channel", manifest("1.4.0", { { "criticality", "required" } }, { { "channel", "official" } }), "beta",
                 false, "Lumvexa stale update manifest ignored: Manifest channel mismatch: expected linux/beta, got linux/official\n" },
             { "null manifest", Json(nullptr), "official", false, "Lumvexa stale update manifest ignored: Manifest missing version.\n" },
         }) {
        CheckFixture f;
        if (cached)
            f.cache_manifest(*cached, channel);
        auto const answer = f.check(OFFLINE);
        EXPECT_EQ(answer.is_object(), answered) << name;
        if (answered) {
            EXPECT_EQ(answer["manifest_url"], OFFLINE);
        }
        ASSERT_EQ(f.log.size(), stale_line.empty() ? 1u : 2u) << name;
        EXPECT_TRUE(f.log[0].starts_with("Lumvexa update manifest fetch failed: ")) << f.log[0];
        if (!stale_line.empty()) {
            EXPECT_EQ(f.log[1], stale_line);
        }
        EXPECT_EQ(fs::exists(f.cache_file()), cached.has_value()) << "a failure never creates the file";
    }
}

TEST(UpdateCheck, DevelopmentBuildStaysOffline)
{
    CheckFixture f;
    // The server offers a version that a normal build would take, so the null answer is due to the
    // channel.
    LocalHttpsServer server([](std::string const&) { return HttpAnswer { .body = manifest("9.0.0").dump() }; });
    EXPECT_TRUE(f.check(server.url("/latest.json"), server.ca_file(), "dev").is_null());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fs::exists(f.folder / "cache"));
    EXPECT_TRUE(f.log.empty());
}

TEST(HttpClient, TimeOutAndUnknownTrust)
{
    // The deadline leaves a busy machine time for the handshake and the headers; the body comes later.
    LocalHttpsServer server([](std::string const&) { return HttpAnswer { .body = "{}", .body_delay = std::chrono::seconds(5) }; });
    // The headers arrive within 2 seconds but the body would take 5, so the call succeeds and the
    // time-out is found in body_error.
    auto const slow = http_get({ .url = server.url("/"), .ca_file = server.ca_file(), .timeout = std::chrono::seconds(2) });
    ASSERT_TRUE(slow);
    EXPECT_NE(slow->body_error.find("timed out"), std::string::npos) << slow->body_error;
    // Without the test authority the server's certificate is not trusted.
    auto const untrusted = http_get({ .url = server.url("/") });
    // A refused certificate ends the request before there is a response, so here the Result itself
    // is the error.
    ASSERT_FALSE(untrusted);
    EXPECT_NE(untrusted.error().find("certificate"), std::string::npos) << untrusted.error();
    EXPECT_EQ(http_status_text(404), "404 Not Found");
    EXPECT_EQ(http_status_text(599), "599 <unknown status code>");
}

} // namespace
} // namespace lumvexa
