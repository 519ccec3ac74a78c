#pragma once

// Fixtures of the update tests: sealed manifests, a local HTTPS server with its own certificate
// authority, and a minisign signer.

#include "core/json.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumvexa::testing {

namespace fs = std::filesystem;

// `manifest` with the integrity hash that its canonical text calls for.
[[nodiscard]] Json sealed_manifest(Json manifest);

struct HttpAnswer {
    int status { 200 };
    std::string body {};
    std::vector<std::string> headers {};
    // Waited before the body is sent, after the status line and headers.
    std::chrono::milliseconds body_delay { 0 };
};

// Serves HTTPS on 127.0.0.1 under the name "localhost", with a certificate of a certificate
// authority made for this server alone. Each request is answered by the handler, one at a time.
class LocalHttpsServer {
public:
    using Handler = std::function<HttpAnswer(std::string const& path)>;

    explicit LocalHttpsServer(Handler handler);
    ~LocalHttpsServer();
    LocalHttpsServer(LocalHttpsServer const&) = delete;
    LocalHttpsServer& operator=(LocalHttpsServer const&) = delete;

    // "https://localhost:<port>" followed by `path`.
    [[nodiscard]] std::string url(std::string_view path) const;
    [[nodiscard]] int port() const { return m_port; }
    // The PEM file of the certificate authority.
    [[nodiscard]] std::string ca_file() const { return m_ca_file.string(); }
    // The head of every request received so far (request line and headers).
    [[nodiscard]] std::vector<std::string> requests() const;

private:
    void serve() noexcept;

    Handler m_handler;
    fs::path m_folder;
    fs::path m_ca_file;
    void* m_context { nullptr };
    int m_listener { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// An ELF program of this machine with another machine in its header (x86-64 and AArch64 swapped).
[[nodiscard]] std::string for_another_machine(std::string program);

// An Ed25519 key pair in minisign's formats.
class MinisignKey {
public:
    MinisignKey();
    ~MinisignKey();
    MinisignKey(MinisignKey const&) = delete;
    MinisignKey& operator=(MinisignKey const&) = delete;

    // The Base64 text of the public key file, as the build setting holds it.
    [[nodiscard]] std::string public_key_setting() const;
    // A signature file for `data` (prehashed with BLAKE2b-512 unless `plain`).
    [[nodiscard]] std::string sign(std::string_view data, std::string_view trusted_comment, bool plain = false) const;

private:
    [[nodiscard]] std::string raw_sign(std::string_view message) const;

    void* m_key;
    std::string m_key_id;
};

} // namespace lumvexa::testing
