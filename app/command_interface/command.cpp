/*
 * Turns the JSON arguments of a call into C++ values, or into an ArgumentError whose text names
 * the key, the command and the mismatch. The templates in Args look a key up through find and hand
 * the value to the decode specialisation for the wanted type. Each specialisation except the one
 * for Json checks the JSON type first, since a value is never converted from text or rounded. The
 * integer types share one range-checked template.
 */
#include "command_interface/command.h"

#include <cmath>
#include <limits>

namespace lumvexa {

namespace {

// Strings go through dump, so they appear quoted and escaped; arrays and objects are named by kind
// only, which keeps their contents out of the message.
std::string describe(Json const& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
        return "string " + value.dump();
    case Json::value_t::array:
        return "sequence";
    case Json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

template<typename T>
T decode_integer(Args const& args, std::string_view key, Json const& value, std::string_view expected)
{
    // The unsigned test must come first: is_number_integer is also true for unsigned values, and
    // reading one above the int64_t range as int64_t would change it.
    if (value.is_number_unsigned()) {
        auto const number = value.get<uint64_t>();
        // For int32_t, 3000000000 exceeds 2147483647 and is refused instead of wrapping in the
        // cast below.
        if (number > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            args.fail(key, "invalid value: integer `" + std::to_string(number) + "`, expected " + std::string(expected));
        return static_cast<T>(number);
    }
    if (value.is_number_integer()) {
        auto const number = value.get<int64_t>();
        // The upper bound is compared as unsigned so that it also works for uint64_t; the number >
        // 0 guard keeps a negative value such as -3 from turning into a huge one there.
        if (number < static_cast<int64_t>(std::numeric_limits<T>::min())
            || (number > 0 && static_cast<uint64_t>(number) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
            args.fail(key, "invalid value: integer `" + std::to_string(number) + "`, expected " + std::string(expected));
        return static_cast<T>(number);
    }
    // Reached by floating point numbers too, even whole ones such as 2.0. As fail never returns,
    // no return value is needed here.
    args.fail(key, invalid_type_message(value, expected));
}

} // namespace

std::string invalid_type_message(Json const& value, std::string_view expected)
{
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

void Args::fail(std::string_view key, std::string_view message) const
{
    throw ArgumentError { "invalid args `" + std::string(key) + "` for command `" + std::string(m_command) + "`: " + std::string(message) };
}

Json const* Args::find(std::string_view key) const
{
    // Arguments that are not an object count as having no keys: required then reports the key as
    // missing and optional answers nothing.
    if (!m_object.is_object())
        return nullptr;
    auto const it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

template<>
std::string Args::decode<std::string>(std::string_view key, Json const& value) const
{
    if (!value.is_string())
        fail(key, invalid_type_message(value, "a string"));
    return value.get<std::string>();
}

template<>
bool Args::decode<bool>(std::string_view key, Json const& value) const
{
    if (!value.is_boolean())
        fail(key, invalid_type_message(value, "a boolean"));
    return value.get<bool>();
}

template<>
double Args::decode<double>(std::string_view key, Json const& value) const
{
    // Integers are accepted as well, so 5 decodes to 5.0.
    if (!value.is_number())
        fail(key, invalid_type_message(value, "f64"));
    return value.get<double>();
}

template<>
int64_t Args::decode<int64_t>(std::string_view key, Json const& value) const
{
    return decode_integer<int64_t>(*this, key, value, "i64");
}

template<>
uint64_t Args::decode<uint64_t>(std::string_view key, Json const& value) const
{
    return decode_integer<uint64_t>(*this, key, value, "u64");
}

template<>
uint32_t Args::decode<uint32_t>(std::string_view key, Json const& value) const
{
    return decode_integer<uint32_t>(*this, key, value, "u32");
}

template<>
int32_t Args::decode<int32_t>(std::string_view key, Json const& value) const
{
    return decode_integer<int32_t>(*this, key, value, "i32");
}

template<>
std::vector<std::string> Args::decode<std::vector<std::string>>(std::string_view key, Json const& value) const
{
    if (!value.is_array())
        fail(key, invalid_type_message(value, "a sequence"));
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (auto const& item : value) {
        // One wrong item refuses the whole list, and the message describes that item under the
        // list's key.
        if (!item.is_string())
            fail(key, invalid_type_message(item, "a string"));
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

template<>
Json Args::decode<Json>(std::string_view, Json const& value) const
{
    // Takes a value of any type; a null arrives here only through required, as optional answers
    // nothing for it first.
    return value;
}

} // namespace lumvexa
