/*
 * Keeps the agent-integration settings in memory and on disk. Bytes pass through a strict parser
 * into read_record, which walks a field table and picks a read_value overload by field type;
 * write_record walks the same tables in the other direction, so reading and writing agree on keys
 * and order. load_agent_settings seeds a controller from the file, and the controller's changes
 * alter m_settings under its mutex and then hand the whole settings to save_agent_settings. Token
 * making and path resolving happen before the lock is taken.
 */
#include "commands/agent_integration/agent_integration.h"

#include "core/base64.h"
#include "core/files.h"
#include "core/json_file.h"
#include "core/json_record.h"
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
// Nesting limit handed to the parser. The known records need three levels (file object, list,
// entry); the rest is room for unknown keys, which are parsed before they are skipped.
constexpr size_t MAX_SETTINGS_DEPTH = 128;

// The fields of the settings file, in file order. std::optional fields may be missing or null;
// the other fields of an agent or a folder must be there; the file's own fields have defaults.
constexpr auto AGENT_FIELDS = json_fields(JsonField { "id", &PairedAgent::id }, JsonField { "name", &PairedAgent::name },
    JsonField { "token_hash", &PairedAgent::token_hash }, JsonField { "created_at", &PairedAgent::created_at },
    JsonField { "last_used_at", &PairedAgent::last_used_at });
constexpr auto DIRECTORY_FIELDS = json_fields(JsonField { "path", &AuthorizedDirectory::path }, JsonField { "bookmark", &AuthorizedDirectory::bookmark });
// The table order is also the order of the keys in the saved file, so moving an entry changes the
// rendered text.
constexpr auto SETTINGS_FIELDS = json_fields(JsonField { "enabled", &PersistedAgentSettings::enabled },
    JsonField { "paired_agents", &PersistedAgentSettings::paired_agents },
    JsonField { "authorized_directories", &PersistedAgentSettings::authorized_directories });

// What an absent key means for a field that is not optional: an error inside an agent or directory
// entry, an empty value at the top level of the file.
enum class Missing {
    Fails,
    TakesDefault,
};

template<typename T>
constexpr bool is_optional = false;
template<typename T>
constexpr bool is_optional<std::optional<T>> = true;

Error unusable() { return error("unusable agent settings"); }

// Declared ahead because the record overloads of read_value call it, while its own body needs
// those overloads declared before it.
template<typename Record, typename Table>
Result<Record> read_record(Json const& value, Table const& table, Missing missing);

// The second parameter of the read_value overloads carries a type to select the overload; the
// pointer is not dereferenced, so null will do.
Result<std::string> read_value(Json const& value, std::string const*)
{
    if (!value.is_string())
        return unusable();
    return value.get<std::string>();
}

Result<bool> read_value(Json const& value, bool const*)
{
    if (!value.is_boolean())
        return unusable();
    return value.get<bool>();
}

// Takes whole numbers from zero up, whether the Json holds them as unsigned or signed: 5 passes,
// while -1 and 1.5 both end in the error. The sign test must come before the cast, which would
// turn -1 into a huge count.
Result<uint64_t> read_value(Json const& value, uint64_t const*)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_number_integer() && value.get<int64_t>() >= 0)
        return static_cast<uint64_t>(value.get<int64_t>());
    return unusable();
}

Result<PairedAgent> read_value(Json const& value, PairedAgent const*) { return read_record<PairedAgent>(value, AGENT_FIELDS, Missing::Fails); }

Result<AuthorizedDirectory> read_value(Json const& value, AuthorizedDirectory const*)
{
    return read_record<AuthorizedDirectory>(value, DIRECTORY_FIELDS, Missing::Fails);
}

// Null reads as absent.
template<typename T>
Result<std::optional<T>> read_value(Json const& value, std::optional<T> const*)
{
    if (value.is_null())
        return std::optional<T> {};
    return std::optional<T> { TRY(read_value(value, static_cast<T const*>(nullptr))) };
}

// One bad item fails the whole list, and through it the whole file; entries are not dropped one by
// one.
template<typename T>
Result<std::vector<T>> read_value(Json const& value, std::vector<T> const*)
{
    if (!value.is_array())
        return unusable();
    std::vector<T> items;
    for (auto const& item : value)
        items.push_back(TRY(read_value(item, static_cast<T const*>(nullptr))));
    return items;
}

template<typename Record, typename Table>
Result<Record> read_record(Json const& value, Table const& table, Missing missing)
{
    if (!value.is_object())
        return unusable();
    Record record;
    // The table drives the reading: the callback gets each key with a typed pointer and returns
    // the value or the error. Keys in the object that the table lacks are not looked at, so they
    // are gone after the next save.
    TRY(read_json_fields(table, record, [&](std::string_view key, auto const* type) {
        using T = std::remove_cvref_t<decltype(*type)>;
        auto const it = value.find(key);
        if (it != value.end())
            return read_value(*it, type);
        // Reached when the key is absent. T {} is false for `enabled` and an empty list for the
        // others, matching the initialisers in PersistedAgentSettings; a different initialiser
        // there would not be picked up here. A null that is present goes through read_value
        // instead, so "enabled": null is an error.
        return is_optional<T> || missing == Missing::TakesDefault ? Result<T> { T {} } : Result<T> { unusable() };
    }));
    return record;
}

template<typename Record, typename Table>
Json write_record(Record const& record, Table const& table);

// These two overloads must stay above the templates: the vector version finds them by ordinary
// lookup, and otherwise would pick the generic one, which hands the struct straight to Json.
Json write_value(PairedAgent const& agent) { return write_record(agent, AGENT_FIELDS); }
Json write_value(AuthorizedDirectory const& directory) { return write_record(directory, DIRECTORY_FIELDS); }

template<typename T>
Json write_value(T const& value)
{
    return Json(value);
}

template<typename T>
Json write_value(std::optional<T> const& value)
{
    return value ? write_value(*value) : Json(nullptr);
}

template<typename T>
Json write_value(std::vector<T> const& items)
{
    Json array = Json::array();
    for (auto const& item : items)
        array.push_back(write_value(item));
    return array;
}

template<typename Record, typename Table>
Json write_record(Record const& record, Table const& table)
{
    Json object = Json::object();
    write_json_fields(table, record, [&](std::string_view key, auto const& value) { object[std::string(key)] = write_value(value); });
    return object;
}

// Two lower-case digits for each byte, high half first: 0x4F becomes "4f".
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
    // The buffer fits the largest digest OpenSSL offers; `size` comes back as 32 for SHA-256,
    // which gives 64 digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size);
}

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx. The three
// bytes E5 AD 97 count as one: E5 is a lead byte, AD and 97 are continuations.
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
    // A clock set before 1970 gives 0, since a negative count cast to unsigned would become a huge
    // time.
    return since.count() < 0 ? 0 : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

} // namespace

std::optional<PersistedAgentSettings> read_agent_settings(std::string_view bytes)
{
    auto parsed = parse_strict_json(bytes, MAX_SETTINGS_DEPTH);
    // Repeated keys are reported by the parser rather than failing the parse, so they have to be
    // checked here.
    if (!parsed || !parsed->duplicate_keys.empty())
        return std::nullopt;
    auto settings = read_record<PersistedAgentSettings>(parsed->value, SETTINGS_FIELDS, Missing::TakesDefault);
    if (!settings)
        return std::nullopt;
    return settings.release_value();
}

std::string render_agent_settings(PersistedAgentSettings const& settings)
{
    return format_json_file(write_record(settings, SETTINGS_FIELDS));
}

Result<void> save_agent_settings(PersistedAgentSettings const& settings)
{
    auto const path = app_data_path(AGENT_SETTINGS_FILE);
    if (!path)
        return error("Unable to resolve Lumvexa application data directory.");
    // The callback judges the file already on disk by the same rules as loading, so that
    // replace_json_file can tell usable old settings from content it should not simply overwrite.
    return replace_json_file(*path, render_agent_settings(settings), AGENT_SETTINGS_MAX_BYTES,
        [](std::string_view old) { return read_agent_settings(old).has_value(); });
}

std::shared_ptr<AgentIntegrationController> load_agent_settings()
{
    // Stays at the defaults unless the path, the read and the parse all succeed.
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
    // The answer is built as a separate Json while the lock is held, so its fields belong to one
    // moment and it can be used after the lock is released.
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
    // The limit applies to the trimmed name, and the name is judged before the endpoint, so a bad
    // name gets its own error even when pairing is refused anyway.
    auto const trimmed = trim_unicode_whitespace(name);
    auto const characters = count_characters(trimmed);
    if (characters == 0 || characters > 80)
        return error("Agent name must contain 1 to 80 characters.");
    unsigned char random[32];
    if (::getentropy(random, sizeof random) != 0)
        return error("OS Error: " + std::to_string(errno));
    // 32 bytes give a token of 64 digits. The id reuses its first 12 digits, and the hash below is
    // taken over the text of the token, not the raw bytes.
    auto const token = hex(random, sizeof random);
    auto const id = "agent-" + token.substr(0, 12);
    return m_mutex.locked([&]() -> Result<Json> {
        if (!m_endpoint.running)
            return error("Enable local Agent access before pairing an Agent.");
        // The token itself leaves through the answer and is not stored, so it cannot be shown
        // again later.
        m_settings.paired_agents.push_back({ id, std::string(trimmed), sha256_hex(token), unix_seconds_now(), std::nullopt });
        TRY(save_agent_settings(m_settings));
        return Json { { "endpoint", AGENT_ENDPOINT }, { "token", token }, { "agent_id", id }, { "agent_name", trimmed } };
    });
}

Result<void> AgentIntegrationController::revoke(std::string const& id)
{
    return m_mutex.locked([&]() -> Result<void> {
        // With no match this returns before the save, leaving the file as it was.
        if (std::erase_if(m_settings.paired_agents, [&](auto const& agent) { return agent.id == id; }) == 0)
            return error("Paired Agent was not found.");
        return save_agent_settings(m_settings);
    });
}

Result<void> AgentIntegrationController::authorize_directory(std::string const& path)
{
    // c_str() ends at the first NUL, so without this check "/a", NUL, "b" would be resolved as
    // "/a".
    if (path.find('\0') != std::string::npos)
        return error(system_error_text(EINVAL));
    // realpath writes up to PATH_MAX bytes into a buffer given by the caller. It also fails for a
    // path that does not exist, so a directory must exist to be authorized.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return error(system_error_text(errno));
    struct stat info;
    if (::stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode))
        return error("Authorized path must be a directory.");
    // No sandbox on Linux: the bookmark records the canonical path and grants nothing.
    AuthorizedDirectory entry { to_utf8_lossy(resolved), base64_encode(resolved) };
    return m_mutex.locked([&]() -> Result<void> {
        // Must run before the push, which moves `entry` away and with it the path compared here.
        // With [one, two] stored, authorizing one again gives [two, one].
        std::erase_if(m_settings.authorized_directories, [&](auto const& directory) { return directory.path == entry.path; });
        m_settings.authorized_directories.push_back(std::move(entry));
        return save_agent_settings(m_settings);
    });
}

Result<void> AgentIntegrationController::remove_directory(std::string const& path)
{
    return m_mutex.locked([&]() -> Result<void> {
        // Compares the stored text without resolving `path`, so a directory that has since been
        // deleted from disk can still be removed from the list.
        std::erase_if(m_settings.authorized_directories, [&](auto const& directory) { return directory.path == path; });
        return save_agent_settings(m_settings);
    });
}

} // namespace lumvexa
