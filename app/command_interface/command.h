#pragma once

// What every command module needs: the decoder of a call's arguments, the execution mode and the
// table entry through which the dispatcher finds a command.

#include "core/json.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct App;

// Where a command body runs: on the main thread during the call, or on the worker pool.
enum class Runs {
    InCall,
    AsyncTask,
    BlockingPool,
};

// Thrown by Args when a key is missing or has the wrong JSON type; the dispatcher turns it into
// the answer. It never leaves the dispatcher.
struct ArgumentError {
    std::string message;
};

// The arguments of one call, decoded key by key with the texts the interface expects:
// "command X missing required key K" and "invalid args `K` for command `X`: <reader message>".
class Args {
public:
    Args(std::string_view command, Json const& object)
        : m_command(command)
        , m_object(object)
    {
    }

    std::string_view command() const { return m_command; }
    Json const& object() const { return m_object; }

    template<typename T>
    T required(std::string_view key) const
    {
        Json const* value = find(key);
        if (!value)
            throw ArgumentError { "command " + std::string(m_command) + " missing required key " + std::string(key) };
        return decode<T>(key, *value);
    }

    // A missing key or null is "nothing".
    template<typename T>
    std::optional<T> optional(std::string_view key) const
    {
        Json const* value = find(key);
        if (!value || value->is_null())
            return std::nullopt;
        return decode<T>(key, *value);
    }

    // Raises the wrong-type text for `key` with the reader's `message`.
    [[noreturn]] void fail(std::string_view key, std::string_view message) const;

private:
    Json const* find(std::string_view key) const;

    template<typename T>
    T decode(std::string_view key, Json const& value) const;

    std::string_view m_command;
    Json const& m_object;
};

// The reader's description of a value of the wrong type, as "invalid type: integer `5`, expected a string".
[[nodiscard]] std::string invalid_type_message(Json const& value, std::string_view expected);

template<>
std::string Args::decode<std::string>(std::string_view key, Json const& value) const;
template<>
bool Args::decode<bool>(std::string_view key, Json const& value) const;
template<>
double Args::decode<double>(std::string_view key, Json const& value) const;
template<>
int64_t Args::decode<int64_t>(std::string_view key, Json const& value) const;
template<>
uint64_t Args::decode<uint64_t>(std::string_view key, Json const& value) const;
template<>
uint32_t Args::decode<uint32_t>(std::string_view key, Json const& value) const;
template<>
int32_t Args::decode<int32_t>(std::string_view key, Json const& value) const;
template<>
std::vector<std::string> Args::decode<std::vector<std::string>>(std::string_view key, Json const& value) const;
template<>
Json Args::decode<Json>(std::string_view key, Json const& value) const;

// One call as a command body sees it.
struct CommandCall {
    App& app;
    std::string window_label;
    Args const& args;
};

using CommandBody = Result<Json> (*)(CommandCall const&);

struct CommandSpec {
    std::string_view name;
    Runs runs;
    CommandBody body;
};

} // namespace lumvexa
