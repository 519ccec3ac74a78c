#include "commands/agent_integration/agent_integration.h"

#include "core/base64.h"
#include "core/files.h"
#include "core/json_file.h"
#include "core/strict_json.h"
#include "core/text.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvexa {

namespace {

// The update channel's identifier, as get_update_channel_info names it.
constexpr std::string_view UPDATE_CHANNEL_ID = "linux-dev";
constexpr size_t MAX_SETTINGS_DEPTH = 128;

std::optional<uint64_t> whole_number(Json const& value)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_number_integer() && value.get<int64_t>() >= 0)
        return static_cast<uint64_t>(value.get<int64_t>());
    return std::nullopt;
}

// Reads the member `key` of `object` with `read`; a missing member is `missing` (nothing: the
// record is unusable). A value `read` refuses makes the record unusable.
template<typename T, typename Read>
std::optional<std::optional<T>> member(Json const& object, std::string_view key, Read read, bool required)
{
    auto const it = object.find(key);
    if (it == object.end())
        return required ? std::nullopt : std::optional<std::optional<T>> { std::optional<T> {} };
    auto value = read(*it);
    if (!value)
        return std::nullopt;
    return std::optional<std::optional<T>> { std::move(value) };
}

std::optional<std::string> text(Json const& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

// Null reads as absent; the outer nothing means a wrong type.
template<typename Read>
auto nullable(Read read)
{
    using T = typename decltype(read(Json()))::value_type;
    return [read](Json const& value) -> std::optional<std::optional<T>> {
        if (value.is_null())
            return std::optional<T> {};
        auto inner = read(value);
        if (!inner)
            return std::nullopt;
        return std::optional<T> { std::move(inner) };
    };
}

std::optional<PairedAgent> read_paired_agent(Json const& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto id = member<std::string>(value, "id", text, true);
    auto name = member<std::string>(value, "name", text, true);
    auto hash = member<std::string>(value, "token_hash", text, true);
    auto created = member<uint64_t>(value, "created_at", whole_number, true);
    auto used = member<std::optional<uint64_t>>(value, "last_used_at", nullable(whole_number), false);
    if (!id || !name || !hash || !created || !used)
        return std::nullopt;
    return PairedAgent { **id, **name, **hash, **created, used->value_or(std::nullopt) };
}

std::optional<AuthorizedDirectory> read_authorized_directory(Json const& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto path = member<std::string>(value, "path", text, true);
    auto bookmark = member<std::optional<std::string>>(value, "bookmark", nullable(text), false);
    if (!path || !bookmark)
        return std::nullopt;
    return AuthorizedDirectory { **path, bookmark->value_or(std::nullopt) };
}

template<typename T, typename Read>
auto list_of(Read read)
{
    return [read](Json const& value) -> std::optional<std::vector<T>> {
        if (!value.is_array())
            return std::nullopt;
        std::vector<T> items;
        for (auto const& item : value) {
            auto read_item = read(item);
            if (!read_item)
                return std::nullopt;
            items.push_back(std::move(*read_item));
        }
        return items;
    };
}

std::string hex(unsigned char const* bytes, size_t size)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(DIGITS[bytes[i] >> 4]);
        out.push_back(DIGITS[bytes[i] & 0xF]);
    }
    return out;
}

std::string sha256_hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size);
}

size_t count_characters(std::string_view utf8)
{
    size_t count = 0;
    for (char const c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

uint64_t unix_seconds_now()
{
    auto const since = std::chrono::system_clock::now().time_since_epoch();
    return since.count() < 0 ? 0 : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

} // namespace

std::optional<PersistedAgentSettings> read_agent_settings(std::string_view bytes)
{
    auto parsed = parse_strict_json(bytes, MAX_SETTINGS_DEPTH);
    if (!parsed || !parsed->duplicate_keys.empty() || !parsed->value.is_object())
        return std::nullopt;
    Json const& object = parsed->value;
    auto const boolean = [](Json const& value) { return value.is_boolean() ? std::optional<bool> { value.get<bool>() } : std::nullopt; };
    auto enabled = member<bool>(object, "enabled", boolean, false);
    auto agents = member<std::vector<PairedAgent>>(object, "paired_agents", list_of<PairedAgent>(read_paired_agent), false);
    auto directories = member<std::vector<AuthorizedDirectory>>(object, "authorized_directories", list_of<AuthorizedDirectory>(read_authorized_directory), false);
    if (!enabled || !agents || !directories)
        return std::nullopt;
    return PersistedAgentSettings { enabled->value_or(false), agents->value_or(std::vector<PairedAgent> {}),
        directories->value_or(std::vector<AuthorizedDirectory> {}) };
}

std::string render_agent_settings(PersistedAgentSettings const& settings)
{
    auto const nullable_json = [](auto const& value) { return value ? Json(*value) : Json(nullptr); };
    Json agents = Json::array();
    for (auto const& agent : settings.paired_agents) {
        Json item = Json::object();
        item["id"] = agent.id;
        item["name"] = agent.name;
        item["token_hash"] = agent.token_hash;
        item["created_at"] = agent.created_at;
        item["last_used_at"] = nullable_json(agent.last_used_at);
        agents.push_back(std::move(item));
    }
    Json directories = Json::array();
    for (auto const& directory : settings.authorized_directories) {
        Json item = Json::object();
        item["path"] = directory.path;
        item["bookmark"] = nullable_json(directory.bookmark);
        directories.push_back(std::move(item));
    }
    Json file = Json::object();
    file["enabled"] = settings.enabled;
    file["paired_agents"] = std::move(agents);
    file["authorized_directories"] = std::move(directories);
    return format_json_file(file);
}

Result<void> save_agent_settings(PersistedAgentSettings const& settings)
{
    auto const path = app_data_path(AGENT_SETTINGS_FILE);
    if (!path)
        return error("Unable to resolve Lumvexa application data directory.");
    return replace_json_file(*path, render_agent_settings(settings), AGENT_SETTINGS_MAX_BYTES,
        [](std::string_view old) { return read_agent_settings(old).has_value(); });
}

std::shared_ptr<AgentIntegrationController> load_agent_settings()
{
    PersistedAgentSettings settings;
    if (auto const path = app_data_path(AGENT_SETTINGS_FILE)) {
        if (auto const bytes = read_data_file(*path, AGENT_SETTINGS_MAX_BYTES)) {
            if (auto read = read_agent_settings(*bytes))
                settings = std::move(*read);
        }
    }
    return std::make_shared<AgentIntegrationController>(std::move(settings));
}

Json AgentIntegrationController::status()
{
    return m_mutex.locked_even_if_poisoned([&] {
        Json agents = Json::array();
        for (auto const& agent : m_settings.paired_agents) {
            agents.push_back({ { "id", agent.id }, { "name", agent.name }, { "created_at", agent.created_at },
                { "last_used_at", agent.last_used_at ? Json(*agent.last_used_at) : Json(nullptr) } });
        }
        Json directories = Json::array();
        for (auto const& directory : m_settings.authorized_directories)
            directories.push_back(directory.path);
        return Json {
            { "supported", false },
            { "channel", UPDATE_CHANNEL_ID },
            { "enabled", m_settings.enabled },
            { "running", m_endpoint.running },
            { "endpoint", m_endpoint.running ? Json(AGENT_ENDPOINT) : Json(nullptr) },
            { "paired_agents", std::move(agents) },
            { "authorized_directories", std::move(directories) },
            { "last_error", m_endpoint.last_error ? Json(*m_endpoint.last_error) : Json(nullptr) },
        };
    });
}

Result<Json> AgentIntegrationController::create_pairing(std::string_view name)
{
    auto const trimmed = trim_unicode_whitespace(name);
    auto const characters = count_characters(trimmed);
    if (characters == 0 || characters > 80)
        return error("Agent name must contain 1 to 80 characters.");
    unsigned char random[32];
    if (::getentropy(random, sizeof random) != 0)
        return error("OS Error: " + std::to_string(errno));
    auto const token = hex(random, sizeof random);
    auto const id = "agent-" + token.substr(0, 12);
    return m_mutex.locked([&]() -> Result<Json> {
        if (!m_endpoint.running)
            return error("Enable local Agent access before pairing an Agent.");
        m_settings.paired_agents.push_back({ id, std::string(trimmed), sha256_hex(token), unix_seconds_now(), std::nullopt });
        TRY(save_agent_settings(m_settings));
        return Json { { "endpoint", AGENT_ENDPOINT }, { "token", token }, { "agent_id", id }, { "agent_name", trimmed } };
    });
}

Result<void> AgentIntegrationController::revoke(std::string const& id)
{
    return m_mutex.locked([&]() -> Result<void> {
        if (std::erase_if(m_settings.paired_agents, [&](auto const& agent) { return agent.id == id; }) == 0)
            return error("Paired Agent was not found.");
        return save_agent_settings(m_settings);
    });
}

Result<void> AgentIntegrationController::authorize_directory(std::string const& path)
{
    if (path.find('\0') != std::string::npos)
        return error(system_error_text(EINVAL));
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return error(system_error_text(errno));
    struct stat info;
    if (::stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode))
        return error("Authorized path must be a directory.");
    // No sandbox on Linux: the bookmark records the canonical path and grants nothing.
    AuthorizedDirectory entry { to_utf8_lossy(resolved), base64_encode(resolved) };
    return m_mutex.locked([&]() -> Result<void> {
        std::erase_if(m_settings.authorized_directories, [&](auto const& directory) { return directory.path == entry.path; });
        m_settings.authorized_directories.push_back(std::move(entry));
        return save_agent_settings(m_settings);
    });
}

Result<void> AgentIntegrationController::remove_directory(std::string const& path)
{
    return m_mutex.locked([&]() -> Result<void> {
        std::erase_if(m_settings.authorized_directories, [&](auto const& directory) { return directory.path == path; });
        return save_agent_settings(m_settings);
    });
}

} // namespace lumvexa
