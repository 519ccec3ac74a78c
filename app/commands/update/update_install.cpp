#include "commands/update/update_install.h"

#include "commands/update/http_client.h"
#include "commands/update/update_check.h"
#include "core/base64.h"
#include "core/files.h"

#include <openssl/evp.h>

#include <memory>
#include <unistd.h>

namespace lumvexa {

namespace {

constexpr size_t MAX_PACKAGE_BYTES = size_t { 512 } << 20;
constexpr size_t MAX_SIGNATURE_BYTES = 64 << 10;
constexpr size_t KEY_ID_BYTES = 8;
constexpr size_t PUBLIC_KEY_BYTES = 32;
constexpr size_t SIGNATURE_BYTES = 64;

struct SignatureFile {
    std::string algorithm;
    std::string key_id;
    std::string signature;
    std::string trusted_comment;
    std::string global_signature;
};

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

} // namespace

Result<void> verify_minisign_signature(std::string_view data, std::string_view signature_file, std::string_view public_key_setting)
{
    auto const key = TRY(read_public_key(public_key_setting));
    auto const signature = TRY(read_signature_file(signature_file));
    if (signature.key_id != key.key_id)
        return error("The update was signed with a different key.");
    bool const prehashed = signature.algorithm == "ED";
    if (!prehashed && signature.algorithm != "Ed")
        return error("The update signature uses an unknown algorithm.");
    bool const data_verified = ed25519_verify(key.key, signature.signature, prehashed ? blake2b512(data) : std::string(data));
    bool const comment_verified = ed25519_verify(key.key, signature.global_signature, signature.signature + signature.trusted_comment);
    if (!data_verified || !comment_verified)
        return error("The update's signature does not match; it was not installed.");
    return {};
}

fs::path running_program()
{
    std::error_code failure;
    auto program = fs::read_symlink("/proc/self/exe", failure);
    return failure ? fs::path() : program;
}

bool running_program_is_replaceable(fs::path const& program)
{
    if (program.empty() || program.string().starts_with("/usr/"))
        return false;
    return ::access(program.c_str(), W_OK) == 0 && ::access(program.parent_path().c_str(), W_OK) == 0;
}

Result<void> install_update(UpdateConfig const& config, fs::path const& program)
{
    if (config.is_development())
        return error("In-app updates are disabled for development builds.");
    auto const& url = config.manifest_url;
    auto const manifest = TRY(fetch_update_manifest(url, config));
    auto const offered = TRY(evaluate_update_policy(manifest, url, config.platform, config.manifest_channel, false, config.product_domain));
    if (!offered)
        return error("No update is available.");
    auto const& package_url = (*offered)["package_url"];
    if (!package_url.is_string())
        return error("The update offers no package for this system.");
    if (!running_program_is_replaceable(program))
        return error("This copy of Lumvexa is managed by the system; install the update from the download page.");
    auto const package = TRY(download(package_url.get<std::string>(), config, MAX_PACKAGE_BYTES));
    auto const signature = TRY(download(package_url.get<std::string>() + ".minisig", config, MAX_SIGNATURE_BYTES));
    TRY(verify_minisign_signature(package, signature, config.public_key));
    // Written beside the program, flushed and renamed over it: the old program stays whole until then.
    auto written = write_file_atomic(program, package, Flush::Yes, ".tmp", 0755);
    if (!written)
        return error("Could not install the update: " + written.error());
    return {};
}

} // namespace lumvexa
