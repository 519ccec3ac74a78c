/*
 * Exercises the in-app update from the signature check alone up to a full install against a local
 * HTTPS server. The table tests call the checking functions directly with texts made by freshly
 * generated keys. The install tests go through InstallFixture, whose server builds the manifest,
 * package and signature from the fixture's fields when a request arrives, so a test arranges those
 * fields first and calls install() afterwards. They then compare the answer, the files beside the
 * program and the number of requests, which shows how far the update went before it stopped.
 */
#include "commands/update/update_install.h"

#include "commands/update/update_manifest.h"
#include "commands/update/update_restart.h"
#include "core/product.h"
#include "test_support/test_support.h"
#include "test_support/update_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace lumvexa {
namespace {

using testing::for_another_machine;
using testing::HttpAnswer;
using testing::LocalHttpsServer;
using testing::MinisignKey;
using testing::read_text;
using testing::ScopedEnv;
using testing::sealed_manifest;
using testing::TempDir;
using testing::write_text;

TEST(UpdateSignature, Table)
{
    // The second key signs nothing here; only its public half is used, so that a valid signature
    // meets a key with another id.
    MinisignKey const key;
    MinisignKey const other;
    std::string const data = "#!/bin/sh\necho new\n";
    std::string const good = key.sign(data, "timestamp:1767225600\tfile:lumvexa");
    std::string edited_comment = good;
    // The replaced text is 12 characters long and so is its replacement, so only one letter of the
    // trusted comment changes. The signature over the data still fits, and only the global
    // signature can expose the edit.
    edited_comment.replace(edited_comment.find("file:lumvexa"), 12, "file:lumvexb");
    // Data, signature and key are owned strings because several rows build them from temporaries;
    // the name and error only view literals.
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
        // An empty expected error stands for success, since a verified result is mapped to the
        // empty text before the comparison.
        auto const verified = verify_minisign_signature(signed_data, signature, key_setting);
        EXPECT_EQ(verified ? "" : verified.error(), error) << name;
    }
    // The table looks only at errors, so this line checks separately that a success hands back the
    // whole trusted comment, tab included.
    EXPECT_EQ(verify_minisign_signature(data, good, key.public_key_setting()).value(), "timestamp:1767225600\tfile:lumvexa");
}

TEST(UpdateSignature, TrustedCommentNamesTheVersion)
{
    struct Case {
        std::string_view comment;
        bool names;
    };
    for (auto const& [comment, names] : std::initializer_list<Case> {
             { "timestamp:1767225600\tfile:lumvexa-1.4.0-linux-x86_64\tversion:1.4.0", true },
             { "version:1.4.0", true },
             { "lumvexa version:1.4.0 linux-x86_64", true },
             { "timestamp:1767225600\tfile:lumvexa-1.4.0-linux-x86_64\thashed", false },
             { "version:1.3.9", false },
             { "version:1.4.0.1", false },
             { "version:1.4", false },
             { "Version:1.4.0", false },
             { "release-version:1.4.0", false },
             { "", false },
         }) {
        EXPECT_EQ(trusted_comment_names_version(comment, "1.4.0"), names) << comment;
    }
}

// The program that the update tests serve as version 1.4.0 of this machine.
std::string const& update_package()
{
    // The file is read once and shared; a fixture copies it into its own package field, so a test
    // may alter that copy without affecting the others.
    static std::string const package = read_text(LUMVEXA_UPDATE_PACKAGE_BIN);
    return package;
}

std::string replaced(std::string bytes, std::string_view what, std::string_view with)
{
    // The searched text must occur, because replacing at a failed find throws std::out_of_range.
    // Giving a replacement of the same length keeps the offsets inside a binary intact, as with
    // "Lumvexa 1.4.0" and "Lumvexa 1.3.9".
    return bytes.replace(bytes.find(what), what.size(), with);
}

// A server that offers version 1.4.0 with the package at /pkg under this machine's platform key,
// signed with `comment` when asked (unless `signature` is set).
struct InstallFixture {
    // The fields that the server's handler reads are declared before the server, so they are built
    // earlier and destroyed later than it.
    MinisignKey key;
    std::string package = update_package();
    std::string comment = "timestamp:1767225600\tfile:lumvexa-1.4.0\tversion:1.4.0";
    // When unset, the signature is made at request time over the package as it then is. A set text
    // is served unchanged, and an empty one turns the request into a 404.
    std::optional<std::string> signature;
    std::string version = "1.4.0";
    // Nothing: the manifest offers only its generic package link.
    std::optional<std::string> platform_key = platform_download_keys()[0];
    // The handler keeps a pointer to this fixture, so the fixture must stay where it was built and
    // not be copied or moved.
    LocalHttpsServer server { [this](std::string const& path) {
        if (path == "/latest.json") {
            Json m = { { "schema_version", "app_update_manifest_v2" }, { "version", version },
                { "app", { { "product_domain", "https://localhost" } } },
                { "distribution", { { "package_url", server.url("/generic") } } } };
            // The platform entry is added before sealing, because the manifest's integrity hash
            // has to cover it.
            if (platform_key)
                m["platforms"] = { { *platform_key, { { "url", server.url("/pkg") } } } };
            return HttpAnswer { .body = sealed_manifest(m).dump() };
        }
        if (path == "/pkg")
            return HttpAnswer { .body = package };
        if (path == "/pkg.minisig") {
            auto const served = signature.value_or(key.sign(package, comment));
            return served.empty() ? HttpAnswer { .status = 404 } : HttpAnswer { .body = served };
        }
        return HttpAnswer { .status = 404 };
    } };
    TempDir folder;
    fs::path program = folder / "install/lumvexa";

    InstallFixture() { write_text(program, "old program"); }

    Result<InstalledUpdate> install(std::string channel = "stable")
    {
        // The product domain matches the one in the served manifest, and the public key belongs to
        // the fixture's own signing key, so an unarranged fixture passes these checks.
        return install_update(UpdateConfig { .channel = std::move(channel), .manifest_url = server.url("/latest.json"), .product_domain = "https://localhost", .ca_file = server.ca_file(), .public_key = key.public_key_setting() },
            program);
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(program.parent_path()))
            names.push_back(entry.path().filename());
        // A directory iterator gives names in no fixed order, so they are sorted before tests
        // compare them with a list.
        std::ranges::sort(names);
        return names;
    }
};

TEST(UpdateInstall, GoodPackageReplacesTheProgramAndStarts)
{
    InstallFixture f;
    auto const installed = f.install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed->version, "1.4.0");
    EXPECT_EQ(read_text(f.program), f.package);
    struct stat info { };
    ASSERT_EQ(::stat(f.program.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the installed program must be
    // executable, although the old one was written as plain text.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // The former program stays beside the new one until that has come up.
    EXPECT_EQ(installed->previous, f.folder / "install/lumvexa.previous");
    EXPECT_EQ(read_text(installed->previous), "old program");
    EXPECT_EQ(f.files(), (std::vector<std::string> { "lumvexa", "lumvexa.previous" })) << "no temporary left";
    auto const requests = f.server.requests();
    // The three requests are the manifest, the package and its signature, in that order, so index
    // 1 is the package download.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[1].find("GET /pkg HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("Accept: application/octet-stream\r\n"), std::string::npos);

    // The variable has to be set before finish_update starts the new program, which writes its own
    // path into the named file as proof that it ran.
    ScopedEnv marker("LUMVEXA_TEST_RESTART_MARKER", (f.folder / "started").string());
    EXPECT_EQ(finish_update(f.program, installed->previous, installed->version), 0);
    EXPECT_EQ(read_text(f.folder / "started"), f.program.string() + "\n");
    // Once the new program has come up, the former one is gone too.
    EXPECT_EQ(f.files(), (std::vector<std::string> { "lumvexa" }));
}

TEST(UpdateInstall, RefusalsChangeNothing)
{
    MinisignKey const stranger;
    std::string const other_version = "The update's signature is not for version 1.4.0; it was not installed.";
    std::string const no_package = "The update offers no package for this system (" + platform_download_keys()[0] + ").";
    struct Case {
        std::string_view name;
        std::function<void(InstallFixture&)> arrange;
        std::string channel;
        // A text ending in ": " begins the error; any other is the whole error.
        std::string error;
        // The count marks the stage of refusal: 0 is before the manifest is fetched, 1 is after
        // reading it, and 3 is after the package and signature have been downloaded.
        size_t requests;
    };
    // The tampered row signs first and changes the package afterwards; without the stored
    // signature the server would sign the altered bytes and the row would pass that check. The
    // later rows, from the script on, rely on just that: their altered packages are validly
    // signed, so the refusal comes from the checks on the program itself.
    for (auto const& [name, arrange, channel, error, requests] : std::initializer_list<Case> {
             { "development build", [](InstallFixture&) {}, "dev", "In-app updates are disabled for development builds.", 0 },
             { "no newer release", [](InstallFixture& f) { f.version = PRODUCT_VERSION; }, "stable", "No update is available.", 1 },
             { "a package for another architecture only", [](InstallFixture& f) { f.platform_key = "linux-other"; }, "stable", no_package, 1 },
             { "a generic package link only", [](InstallFixture& f) { f.platform_key.reset(); }, "stable", no_package, 1 },
             { "tampered package", [](InstallFixture& f) { f.signature = f.key.sign(f.package, f.comment); f.package += "rm -rf ~\n"; },
                 "stable", "The update's signature does not match; it was not installed.", 3 },
             { "unsigned package", [](InstallFixture& f) { f.signature = ""; }, "stable",
                 "Download request failed with status: 404 Not Found", 3 },
             { "foreign key", [&](InstallFixture& f) { f.signature = stranger.sign(f.package, f.comment); }, "stable",
                 "The update was signed with a different key.", 3 },
             { "signed for another version", [](InstallFixture& f) { f.comment = "timestamp:1\tversion:1.3.9"; }, "stable", other_version, 3 },
             { "signed without a version", [](InstallFixture& f) { f.comment = "timestamp:1767225600\tfile:lumvexa"; }, "stable",
                 other_version, 3 },
             { "a script", [](InstallFixture& f) { f.package = "#!/bin/sh\necho 'Lumvexa 1.4.0'\n"; }, "stable",
                 "The update package is not a program; it was not installed.", 3 },
             { "a program for another machine", [](InstallFixture& f) { f.package = for_another_machine(f.package); }, "stable",
                 "The update package is a program for another kind of machine; it was not installed.", 3 },
             { "a program that does not start", [](InstallFixture& f) { f.package = f.package.substr(0, 2048); }, "stable",
                 "The update package does not start: ", 3 },
             { "a program of another version",
                 [](InstallFixture& f) { f.package = replaced(f.package, "Lumvexa 1.4.0", "Lumvexa 1.3.9"); }, "stable",
                 "The update package answers \"Lumvexa 1.3.9\" instead of version 1.4.0; it was not installed.", 3 },
         }) {
        // A new fixture for each row keeps the changes made by one arrangement out of the next.
        InstallFixture f;
        arrange(f);
        auto const installed = f.install(channel);
        std::string const answer = installed ? "" : installed.error();
        // The prefix form serves the row whose error goes on with details of the failed start,
        // which the test does not fix.
        EXPECT_TRUE(error.ends_with(": ") ? answer.starts_with(error) : answer == error) << name << ": " << answer;
        EXPECT_EQ(read_text(f.program), "old program") << name;
        EXPECT_EQ(f.files(), (std::vector<std::string> { "lumvexa" })) << name;
        EXPECT_EQ(f.server.requests().size(), requests) << name;
    }
}

TEST(UpdateInstall, SystemProgramIsLeftToThePackageManager)
{
    // A path under /usr/bin and an empty path are both refused, while a file in a temporary folder
    // of the user's own is accepted.
    EXPECT_FALSE(running_program_is_replaceable("/usr/bin/lumvexa"));
    EXPECT_FALSE(running_program_is_replaceable(""));
    TempDir folder;
    write_text(folder / "lumvexa", "x");
    EXPECT_TRUE(running_program_is_replaceable(folder / "lumvexa"));
}

} // namespace
} // namespace lumvexa
