#include "commands/update/update_install.h"

#include "test_support/test_support.h"
#include "test_support/update_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumvexa {
namespace {

using testing::HttpAnswer;
using testing::LocalHttpsServer;
using testing::MinisignKey;
using testing::read_text;
using testing::sealed_manifest;
using testing::TempDir;
using testing::write_text;

TEST(UpdateSignature, Table)
{
    MinisignKey const key;
    MinisignKey const other;
    std::string const data = "#!/bin/sh\necho new\n";
    std::string const good = key.sign(data, "timestamp:1767225600\tfile:lumvexa");
    std::string edited_comment = good;
    edited_comment.replace(edited_comment.find("file:lumvexa"), 12, "file:lumvexb");
    struct Case {
        std::string_view name;
        std::string data;
        std::string signature;
        std::string key;
        std::string_view error;
    };
    for (auto const& [name, signed_data, signature, key_setting, error] : std::initializer_list<Case> {
             { "good", data, good, key.public_key_setting(), "" },
             { "good, not prehashed", data, key.sign(data, "c", true), key.public_key_setting(), "" },
             { "tampered data", data + " ", good, key.public_key_setting(), "The update's signature does not match; it was not installed." },
             { "edited trusted comment", data, edited_comment, key.public_key_setting(),
                 "The update's signature does not match; it was not installed." },
             { "foreign key id", data, good, other.public_key_setting(), "The update was signed with a different key." },
             { "unsigned", data, "", key.public_key_setting(), "The update signature is not a minisign signature." },
             { "no key configured", data, good, "", "No update signing key is configured." },
             { "key not minisign", data, good, "AAAA", "The update signing key is not a minisign public key." },
         }) {
        auto const verified = verify_minisign_signature(signed_data, signature, key_setting);
        EXPECT_EQ(verified ? "" : verified.error(), error) << name;
    }
}

// A server that offers version 1.4.0 as the package at /pkg, signed as `signature` says.
struct InstallFixture {
    MinisignKey key;
    std::string package = "#!/bin/sh\necho 'Lumvexa 1.4.0'\n";
    std::string signature = key.sign(package, "timestamp:1\tfile:lumvexa");
    std::string version = "1.4.0";
    LocalHttpsServer server { [this](std::string const& path) {
        if (path == "/latest.json") {
            Json const m = { { "schema_version", "app_update_manifest_v2" }, { "version", version },
                { "app", { { "product_domain", "https://localhost" } } },
                { "distribution", { { "package_url", server.url("/pkg") } } } };
            return HttpAnswer { .body = sealed_manifest(m).dump() };
        }
        if (path == "/pkg")
            return HttpAnswer { .body = package };
        if (path == "/pkg.minisig")
            return signature.empty() ? HttpAnswer { .status = 404 } : HttpAnswer { .body = signature };
        return HttpAnswer { .status = 404 };
    } };
    TempDir folder;
    fs::path program = folder / "install/lumvexa";

    InstallFixture() { write_text(program, "old program"); }

    Result<void> install(std::string channel = "stable")
    {
        return install_update(UpdateConfig { .channel = std::move(channel), .manifest_url = server.url("/latest.json"), .product_domain = "https://localhost", .ca_file = server.ca_file(), .public_key = key.public_key_setting() },
            program);
    }
};

TEST(UpdateInstall, GoodPackageReplacesTheProgram)
{
    InstallFixture f;
    ASSERT_TRUE(f.install()) << f.install().error();
    EXPECT_EQ(read_text(f.program), f.package);
    struct stat info { };
    ASSERT_EQ(::stat(f.program.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(std::distance(fs::directory_iterator(f.program.parent_path()), fs::directory_iterator()), 1) << "no temporary left";
    auto const requests = f.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[1].find("Accept: application/octet-stream\r\n"), std::string::npos);
}

TEST(UpdateInstall, RefusalsChangeNothing)
{
    MinisignKey const stranger;
    struct Case {
        std::string_view name;
        std::function<void(InstallFixture&)> arrange;
        std::string channel;
        std::string_view error;
        size_t requests;
    };
    for (auto const& [name, arrange, channel, error, requests] : std::initializer_list<Case> {
             { "development build", [](InstallFixture&) {}, "dev", "In-app updates are disabled for development builds.", 0 },
             { "no newer release", [](InstallFixture& f) { f.version = "1.3.5"; }, "stable", "No update is available.", 1 },
             { "tampered package", [](InstallFixture& f) { f.package += "rm -rf ~\n"; }, "stable",
                 "The update's signature does not match; it was not installed.", 3 },
             { "unsigned package", [](InstallFixture& f) { f.signature.clear(); }, "stable",
                 "Download request failed with status: 404 Not Found", 3 },
             { "foreign key", [&](InstallFixture& f) { f.signature = stranger.sign(f.package, "c"); }, "stable",
                 "The update was signed with a different key.", 3 },
         }) {
        InstallFixture f;
        arrange(f);
        auto const installed = f.install(channel);
        EXPECT_EQ(installed ? "" : installed.error(), error) << name;
        EXPECT_EQ(read_text(f.program), "old program") << name;
        EXPECT_EQ(f.server.requests().size(), requests) << name;
    }
}

TEST(UpdateInstall, SystemProgramIsLeftToThePackageManager)
{
    EXPECT_FALSE(running_program_is_replaceable("/usr/bin/lumvexa"));
    EXPECT_FALSE(running_program_is_replaceable(""));
    TempDir folder;
    write_text(folder / "lumvexa", "x");
    EXPECT_TRUE(running_program_is_replaceable(folder / "lumvexa"));
}

} // namespace
} // namespace lumvexa
