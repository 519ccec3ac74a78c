/*
 * Replaces the running program with a newer release, after checking its signature, its version and
 * that it starts. install_update runs the steps in order: the manifest, the right to replace the
 * program, the downloads, the minisign signature, the machine check, then the exchange of files.
 * The first failing step ends it, and the program's own file stays in place until the rename in
 * replace_program. The signature code works on the package, its signature file and the configured
 * key; the verified trusted comment is what ties the package to the manifest's version.
 */
#include "commands/update/update_install.h"

#include "commands/update/http_client.h"
#include "commands/update/program_check.h"
#include "commands/update/update_check.h"
#include "core/base64.h"
#include "core/files.h"
#include "core/text.h"

#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace lumvexa {

namespace {

constexpr size_t MAX_PACKAGE_BYTES = size_t { 512 } << 20;
constexpr size_t MAX_SIGNATURE_BYTES = 64 << 10;
constexpr size_t KEY_ID_BYTES = 8;
constexpr size_t PUBLIC_KEY_BYTES = 32;
constexpr size_t SIGNATURE_BYTES = 64;

// key_id and both signatures hold raw bytes, not text. trusted_comment is stored without its
// prefix, as the global signature covers the bare comment.
struct SignatureFile {
    std::string algorithm;
    std::string key_id;
    std::string signature;
    std::string trusted_comment;
    std::string global_signature;
};

// The views point into text, which must outlive them. A final line feed adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t const end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

Result<SignatureFile> read_signature_file(std::string_view text)
{
    constexpr std::string_view trusted_prefix = "trusted comment: ";
    auto const lines = lines_of(text);
    // Four lines are needed: a comment, the signature, the trusted comment and the global
    // signature; further lines are ignored. The size test keeps the indexing in range.
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(trusted_prefix))
        return error("The update signature is not a minisign signature.");
    auto const signature = base64_decode(lines[1]);
    auto const global = base64_decode(lines[3]);
    if (!signature || signature->size() != 2 + KEY_ID_BYTES + SIGNATURE_BYTES || !global || global->size() != SIGNATURE_BYTES)
        return error("The update signature is not a minisign signature.");
    return SignatureFile {
        .algorithm = signature->substr(0, 2),
        .key_id = signature->substr(2, KEY_ID_BYTES),
        .signature = signature->substr(2 + KEY_ID_BYTES),
        .trusted_comment = std::string(lines[2].substr(trusted_prefix.size())),
        .global_signature = *global,
    };
}

struct PublicKey {
    std::string key_id;
    std::string key;
};

// Base64 is undone twice: the setting encodes the whole key file, and the second line of that file
// encodes the key itself.
Result<PublicKey> read_public_key(std::string_view setting)
{
    if (setting.empty())
        return error("No update signing key is configured.");
    auto const file = base64_decode(setting);
    if (!file)
        return error("The update signing key is not a minisign public key.");
    auto const lines = lines_of(*file);
    auto const key = lines.size() >= 2 ? base64_decode(lines[1]) : Result<std::string>(error(""));
    if (!key || key->size() != 2 + KEY_ID_BYTES + PUBLIC_KEY_BYTES || !key->starts_with("Ed"))
        return error("The update signing key is not a minisign public key.");
    return PublicKey { .key_id = key->substr(2, KEY_ID_BYTES), .key = key->substr(2 + KEY_ID_BYTES) };
}

// A setup failure and a wrong signature both give false. No digest is named, because Ed25519 does
// its own hashing, and the message has to be passed in one call.
bool ed25519_verify(std::string_view key, std::string_view signature, std::string_view message)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<unsigned char const*>(key.data()), key.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<unsigned char const*>(signature.data()), signature.size(),
               reinterpret_cast<unsigned char const*>(message.data()), message.size())
        == 1;
}

std::string blake2b512(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_blake2b512(), nullptr);
    return std::string(reinterpret_cast<char const*>(digest), size);
}

Result<std::string> download(std::string const& url, UpdateConfig const& config, size_t max_bytes)
{
    auto response = TRY(http_get(HttpRequest {
        .url = url,
        .headers = { "Accept: application/octet-stream" },
        .ca_file = config.ca_file,
        .max_body_bytes = max_bytes,
        .timeout = std::chrono::milliseconds(0),
    }));
    if (response.status < 200 || response.status > 299)
        return error("Download request failed with status: " + http_status_text(response.status));
    if (!response.body_error.empty())
        return error("Download failed: " + response.body_error);
    return std::move(response.body);
}

// Puts `package` in place of `program` once it has answered `version`: it is staged beside the
// program, started once, and renamed over the program, whose former file stays beside it.
Result<fs::path> replace_program(fs::path const& program, std::string_view package, std::string_view version)
{
    // Staged in the program's own folder, since a rename works only within one file system; 0755
    // lets the trial start below run it.
    auto staged = StagedFile::write(program, package, Flush::Yes, ".tmp", 0755);
    if (!staged)
        return error("Could not install the update: " + staged.error());
    TRY(check_program_answers_version(staged->path(), version));
    fs::path previous = program;
    previous += ".previous";
    // Left by an earlier update whose watcher was stopped.
    ::unlink(previous.c_str());
    // A second hard link keeps the old file reachable while its first name stays in use, so there
    // is no moment without a program. link fails on an existing name, hence the unlink before it.
    if (::link(program.c_str(), previous.c_str()) != 0)
        return error("Could not keep the current program: " + system_error_text(errno));
    if (auto placed = staged->commit(); !placed) {
        ::unlink(previous.c_str());
        return error("Could not install the update: " + placed.error());
    }
    return previous;
}

} // namespace

Result<std::string> verify_minisign_signature(std::string_view data, std::string_view signature_file, std::string_view public_key_setting)
{
    auto const key = TRY(read_public_key(public_key_setting));
    auto const signature = TRY(read_signature_file(signature_file));
    if (signature.key_id != key.key_id)
        return error("The update was signed with a different key.");
    // "ED" signs the BLAKE2b-512 digest of the data, "Ed" the data itself.
    bool const prehashed = signature.algorithm == "ED";
    if (!prehashed && signature.algorithm != "Ed")
        return error("The update signature uses an unknown algorithm.");
    bool const data_verified = ed25519_verify(key.key, signature.signature, prehashed ? blake2b512(data) : std::string(data));
    // The first signature does not cover the trusted comment. The global one does, together with
    // the first, so a comment cannot be moved to another package.
    bool const comment_verified = ed25519_verify(key.key, signature.global_signature, signature.signature + signature.trusted_comment);
    if (!data_verified || !comment_verified)
        return error("The update's signature does not match; it was not installed.");
    return signature.trusted_comment;
}

bool trusted_comment_names_version(std::string_view trusted_comment, std::string_view version)
{
    while (!trusted_comment.empty()) {
        size_t const end = trusted_comment.find_first_of("\t ");
        auto const field = trusted_comment.substr(0, end);
        // The 8 characters of "version:" are cut off and the rest must match entirely: for 1.4.0
        // the field version:1.4.0 passes, version:1.4.01 does not.
        if (field.starts_with("version:") && field.substr(8) == version)
            return true;
        trusted_comment = end == std::string_view::npos ? std::string_view() : trusted_comment.substr(end + 1);
    }
    return false;
}

fs::path running_program()
{
    std::error_code failure;
    auto program = fs::read_symlink("/proc/self/exe", failure);
    // An empty path stands for a failed lookup; running_program_is_replaceable refuses it.
    return failure ? fs::path() : program;
}

bool running_program_is_replaceable(fs::path const& program)
{
    if (program.empty() || program.string().starts_with("/usr/"))
        return false;
    // The folder must be writable too: the staged file, the .previous link and the rename all
    // change its entries. Paths under /usr/ have been refused already, even writable ones.
    return ::access(program.c_str(), W_OK) == 0 && ::access(program.parent_path().c_str(), W_OK) == 0;
}

Result<InstalledUpdate> install_update(UpdateConfig const& config, fs::path const& program)
{
    if (config.is_development())
        return error("In-app updates are disabled for development builds.");
    // Fetched anew rather than taken from an earlier check, so the version installed can be later
    // than the one last offered.
    auto const manifest = TRY(fetch_update_manifest(config.manifest_url, config));
    auto const release = TRY(newer_release(manifest, config.platform, config.manifest_channel, config.product_domain));
    if (!release)
        return error("No update is available.");
    auto const& package_url = release->platform_download_url;
    if (!package_url || package_url->empty())
        return error("The update offers no package for this system (" + platform_download_keys()[0] + ").");
    if (!running_program_is_replaceable(program))
        return error("This copy of Lumvexa is managed by the system; install the update from the download page.");
    auto const package = TRY(download(*package_url, config, MAX_PACKAGE_BYTES));
    auto const signature = TRY(download(*package_url + ".minisig", config, MAX_SIGNATURE_BYTES));
    auto const trusted_comment = TRY(verify_minisign_signature(package, signature, config.public_key));
    // A valid signature alone would also fit another release signed with the same key.
    if (!trusted_comment_names_version(trusted_comment, release->version))
        return error("The update's signature is not for version " + release->version + "; it was not installed.");
    TRY(check_program_for_this_machine(package));
    auto previous = TRY(replace_program(program, package, release->version));
    return InstalledUpdate { .version = release->version, .previous = std::move(previous) };
}

} // namespace lumvexa
