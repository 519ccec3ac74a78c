/*
 * Builds signed and hashed inputs for update tests and serves them over real TLS. The
 * LocalHttpsServer constructor makes a certificate authority and a server certificate, writes the
 * authority to a file for clients to trust, and starts one thread that runs serve(). That thread
 * shares the request list with the test under m_mutex and stops through the atomic m_stop.
 * MinisignKey keeps one key pair and key id, so its public key text and its signatures match each
 * other. OpenSSL objects are held as void pointers, which keeps its headers out of the class
 * declarations.
 */
#include "test_support/update_fixtures.h"

#include "commands/update/update_manifest.h"
#include "core/base64.h"
#include "test_support/test_support.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <elf.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace lumvexa::testing {

Json sealed_manifest(Json manifest)
{
    // The hash cannot cover itself, so it is taken with this field null, and a hash already in
    // `manifest` has no influence. Whoever verifies the result must null the field in the same
    // way.
    manifest["integrity"]["manifest_hash"] = nullptr;
    // Only the hashed text is canonical; the returned manifest keeps the form the caller gave it.
    auto const canonical = write_manifest_json(canonicalize_manifest(manifest)).value();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<unsigned char const*>(canonical.data()), canonical.size(), digest);
    std::string hex = "sha256:";
    for (unsigned char byte : digest) {
        // High half first: the byte 0x3e becomes "3e".
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    manifest["integrity"]["manifest_hash"] = hex;
    return manifest;
}

std::string for_another_machine(std::string program)
{
    // Little-endian e_machine values.
    std::string const x86_64("\x3e\x00", 2);
    // The explicit length 2 keeps the zero byte, at which a plain C string would end.
    std::string const aarch64("\xb7\x00", 2);
    // The offset is 18: 16 identification bytes, then the two-byte file type. A program shorter
    // than that makes replace throw std::out_of_range, and a machine other than x86-64 becomes
    // x86-64.
    size_t const at = offsetof(Elf64_Ehdr, e_machine);
    return program.replace(at, 2, program.substr(at, 2) == x86_64 ? aarch64 : x86_64);
}

namespace {

void check(bool ok, char const* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

// Returns a signed certificate that the caller must free. A null `issuer` makes it self-signed, in
// which case `issuer_key` has to be the certificate's own key. Signing comes last because the
// signature covers all fields and extensions set before it.
X509* make_certificate(EVP_PKEY* key, char const* name, X509* issuer, EVP_PKEY* issuer_key, bool authority)
{
    X509* certificate = X509_new();
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    // Certificates of one issuer need different serial numbers, and the authority issues both
    // itself (1) and the server (2).
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), authority ? 1 : 2);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<unsigned char const*>(name), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : subject);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The "hash" extension reads the subject's public key and "keyid" copies the issuer's key
    // identifier through this context. So the key must be set by now, and the authority must be
    // made before the server certificate.
    X509V3_set_ctx(&context, issuer ? issuer : certificate, certificate, nullptr, nullptr, 0);
    auto const add = [&](int nid, char const* value) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        check(extension != nullptr, "extension");
        // X509_add_ext stores a copy, so the extension is still ours to free.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    };
    if (authority) {
        add(NID_basic_constraints, "critical,CA:TRUE");
        add(NID_key_usage, "critical,keyCertSign,cRLSign");
        add(NID_subject_key_identifier, "hash");
    } else {
        add(NID_basic_constraints, "critical,CA:FALSE");
        add(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        add(NID_ext_key_usage, "serverAuth");
        add(NID_authority_key_identifier, "keyid");
    }
    check(X509_sign(certificate, issuer_key, EVP_sha256()) > 0, "sign");
    return certificate;
}

// Returns false as soon as the connection fails. Empty `bytes` succeed without an SSL_write call,
// so an answer without a body works.
bool write_all(SSL* ssl, std::string_view bytes)
{
    while (!bytes.empty()) {
        int const written = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

LocalHttpsServer::LocalHttpsServer(Handler handler)
    : m_handler(std::move(handler))
{
    // Process id and object address together keep servers that exist at the same time in separate
    // folders.
    m_folder = fs::temp_directory_path() / ("lumvexa-https-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(m_folder);
    m_ca_file = m_folder / "ca.pem";
    // A client that hangs up early must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* server_key = EVP_EC_gen("P-256");
    check(ca_key && server_key, "key");
    X509* ca = make_certificate(ca_key, "Lumvexa Test CA", nullptr, ca_key, true);
    X509* server = make_certificate(server_key, "localhost", ca, ca_key, false);
    FILE* file = std::fopen(m_ca_file.c_str(), "w");
    check(file && PEM_write_X509(file, ca), "write");
    std::fclose(file);

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    check(SSL_CTX_use_certificate(context, server) == 1 && SSL_CTX_use_PrivateKey(context, server_key) == 1, "server");
    m_context = context;
    // The context holds its own references to the server certificate and key, so the local ones
    // can go.
    X509_free(ca);
    X509_free(server);
    EVP_PKEY_free(ca_key);
    EVP_PKEY_free(server_key);

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero when bind runs, so the system picks a free one and getsockname reads
    // it back.
    check(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_listener, 8) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0,
        "listen");
    m_port = ntohs(address.sin_port);
    // Started last, because serve() uses the context and the listener at once.
    m_thread = std::thread([this] { serve(); });
}

LocalHttpsServer::~LocalHttpsServer()
{
    m_stop = true;
    // The thread must be gone before the listener and context it uses are released. It notices
    // m_stop once the current connection, if any, is finished.
    m_thread.join();
    ::close(m_listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

std::string LocalHttpsServer::url(std::string_view path) const
{
    return "https://localhost:" + std::to_string(m_port) + std::string(path);
}

std::vector<std::string> LocalHttpsServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LocalHttpsServer::serve() noexcept
{
    while (!m_stop) {
        pollfd waiting { .fd = m_listener, .events = POLLIN, .revents = 0 };
        // The 50 ms limit lets the loop look at m_stop even when no client connects.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        int const connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // A client that falls silent fails the handshake or a read after 10 seconds instead of
        // blocking the thread forever.
        timeval limit { .tv_sec = 10, .tv_usec = 0 };
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
        SSL_set_fd(ssl, connection);
        std::string head;
        if (SSL_accept(ssl) == 1) {
            char buffer[4096];
            // Reading stops at the blank line after the headers. After a failed handshake `head`
            // stays empty, so nothing is recorded or answered.
            while (head.find("\r\n\r\n") == std::string::npos) {
                int const got = SSL_read(ssl, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(got));
            }
        }
        if (head.find("\r\n\r\n") != std::string::npos) {
            {
                // Recorded before the answer goes out, so a client that has its answer also finds
                // its request in requests(). The lock ends before the handler runs, which may
                // therefore call requests() itself.
                std::lock_guard lock(m_mutex);
                m_requests.push_back(head);
            }
            size_t const start = head.find(' ') + 1;
            // In "GET /a HTTP/1.1" the first space is at 3 and the next at 6, so `start` is 4 and
            // the handler gets "/a". serve() is noexcept, so an exception from the handler ends
            // the program.
            auto const answer = m_handler(head.substr(start, head.find(' ', start) - start));
            std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " Status\r\nContent-Length: "
                + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n";
            for (auto const& header : answer.headers)
                response += header + "\r\n";
            response += "\r\n";
            // The headers go out in a write of their own, so the client can see the status while
            // the body is delayed. Other clients wait meanwhile.
            if (write_all(ssl, response)) {
                if (answer.body_delay.count() > 0)
                    std::this_thread::sleep_for(answer.body_delay);
                if (write_all(ssl, answer.body))
                    SSL_shutdown(ssl);
            }
        }
        // SSL_free leaves the socket open because SSL_set_fd does not take ownership, hence the
        // separate close.
        SSL_free(ssl);
        ::close(connection);
    }
}

MinisignKey::MinisignKey()
    : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    check(m_key != nullptr, "ed25519");
    m_key_id.resize(8);
    // The random id goes into the public key and each signature, which lets a verifier pair them
    // up.
    RAND_bytes(reinterpret_cast<unsigned char*>(m_key_id.data()), 8);
}

MinisignKey::~MinisignKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

std::string MinisignKey::public_key_setting() const
{
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(m_key), raw, &size);
    // 2 letters, 8 id bytes and 32 key bytes make 42 bytes, or 56 Base64 characters. The finished
    // two-line text is then encoded a second time.
    std::string const key = "Ed" + m_key_id + std::string(reinterpret_cast<char const*>(raw), size);
    return base64_encode("untrusted comment: minisign public key 08D39C01427E115A\n" + base64_encode(key) + "\n");
}

std::string MinisignKey::raw_sign(std::string_view message) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t size = sizeof signature;
    // No digest is named because Ed25519 does its own hashing; it also needs the one-shot
    // EVP_DigestSign call.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(m_key));
    EVP_DigestSign(context, signature, &size, reinterpret_cast<unsigned char const*>(message.data()), message.size());
    EVP_MD_CTX_free(context);
    return std::string(reinterpret_cast<char const*>(signature), size);
}

std::string MinisignKey::sign(std::string_view data, std::string_view trusted_comment, bool plain) const
{
    std::string message(data);
    // Prehashed data is signed as its 64-byte digest and marked "ED"; plain data is signed as it
    // is and marked "Ed".
    if (!plain) {
        unsigned char digest[64];
        unsigned int size = 0;
        EVP_Digest(data.data(), data.size(), digest, &size, EVP_blake2b512(), nullptr);
        message.assign(reinterpret_cast<char const*>(digest), size);
    }
    std::string const signature = raw_sign(message);
    // The second signature covers the 64 bytes of the first plus the trusted comment, so changing
    // either breaks it. With a 10-character comment it signs 74 bytes.
    std::string const global = raw_sign(signature + std::string(trusted_comment));
    return "untrusted comment: signature from minisign secret key\n" + base64_encode((plain ? "Ed" : "ED") + m_key_id + signature)
        + "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64_encode(global) + "\n";
}

} // namespace lumvexa::testing
