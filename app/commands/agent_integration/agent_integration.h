#pragma once

// The agent-integration settings: agents paired with the application (known only by a hash of
// their token) and directories the user authorized for agents, kept in "agent-integration.json".
// Agents are served by `lumvexa-cli mcp --stdio`, not by an endpoint inside the application, so
// these records are kept, listed and revoked but enforce nothing: the status says so with
// `supported` and `running` false.

#include "core/json.h"
#include "core/poisonable_mutex.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct PairedAgent {
    std::string id;
    std::string name;
    std::string token_hash; // SHA-256 of the token, 64 lower-case hexadecimal digits
    uint64_t created_at { 0 };
    std::optional<uint64_t> last_used_at;
};

struct AuthorizedDirectory {
    std::string path;
    // Linux stand-in for a security-scoped bookmark: the Base64 of the canonical path.
    std::optional<std::string> bookmark;
};

struct PersistedAgentSettings {
    bool enabled { false };
    std::vector<PairedAgent> paired_agents;
    std::vector<AuthorizedDirectory> authorized_directories;
};

inline constexpr std::string_view AGENT_SETTINGS_FILE = "agent-integration.json";
// Far above any real settings; a larger file counts as unusable.
inline constexpr size_t AGENT_SETTINGS_MAX_BYTES = size_t(1) << 20;
inline constexpr std::string_view AGENT_ENDPOINT = "http://127.0.0.1:47831/mcp";

// Reads the file's bytes strictly: one object, then only JSON white space; unknown keys skipped;
// any key twice, a wrong type, a missing required key or a syntax error makes it unusable (nothing).
[[nodiscard]] std::optional<PersistedAgentSettings> read_agent_settings(std::string_view bytes);

// The file's text: two-space indent, keys in record order, null for a missing value, no final
// line break.
[[nodiscard]] std::string render_agent_settings(PersistedAgentSettings const&);

// Writes "agent-integration.json" through the atomic write. Fails with
// "Unable to resolve Lumvexa application data directory." or the write's error text.
[[nodiscard]] Result<void> save_agent_settings(PersistedAgentSettings const&);

// Whether the in-application agent endpoint runs, and its last failure. Nothing in this build
// starts it.
struct AgentEndpointState {
    bool running { false };
    std::optional<std::string> last_error;
};

// The shared object holding the settings. Thread-safe: one lock guards the settings, and every
// change is saved under it before the change answers.
class AgentIntegrationController {
public:
    explicit AgentIntegrationController(PersistedAgentSettings settings, AgentEndpointState endpoint = {})
        : m_settings(std::move(settings))
        , m_endpoint(std::move(endpoint))
    {
    }

    // The status answered to the interface: supported, channel, enabled, running, endpoint,
    // paired_agents (without hashes), authorized_directories (paths), last_error. Answers even
    // when the lock is poisoned.
    [[nodiscard]] Json status();

    // Pairs a new agent: the name trimmed to 1-80 characters, a 32-byte random token of which only
    // the hash is kept. Refused while the endpoint is not running. Answers the pairing record.
    [[nodiscard]] Result<Json> create_pairing(std::string_view name);

    // Removes every agent with `id` (byte for byte); "Paired Agent was not found." when none.
    [[nodiscard]] Result<void> revoke(std::string const& id);

    // Authorizes the directory at `path` (made canonical; links resolved), replacing an entry of
    // the same path and moving it to the end.
    [[nodiscard]] Result<void> authorize_directory(std::string const& path);

    // Removes every entry whose path equals `path` byte for byte; saves even when none matched.
    [[nodiscard]] Result<void> remove_directory(std::string const& path);

private:
    PoisonableMutex m_mutex;
    PersistedAgentSettings m_settings;
    AgentEndpointState m_endpoint;
};

// Reads "agent-integration.json" (a missing, unreadable or unusable file gives the defaults,
// silently, and is left untouched) and makes the controller. Never fails.
[[nodiscard]] std::shared_ptr<AgentIntegrationController> load_agent_settings();

} // namespace lumvexa
