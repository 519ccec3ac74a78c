#pragma once

// A record's JSON fields listed once, in the record's order, for reading and for writing: a table
// of (key, member) pairs that a reader and a writer walk alike.

#include "core/result.h"

#include <string_view>
#include <tuple>
#include <utility>

namespace lumvexa {

template<typename Record, typename T>
struct JsonField {
    std::string_view key;
    T Record::*member;
};

// Spelled out for compilers without deduction for aggregates (clang 14, which the fuzz build uses).
template<typename Record, typename T>
JsonField(std::string_view, T Record::*) -> JsonField<Record, T>;

// The table of a record: JsonField values of any member types, in field order.
template<typename Record, typename... Types>
constexpr auto json_fields(JsonField<Record, Types>... fields)
{
    return std::tuple(fields...);
}

// Fills `record` field by field in table order: `read(key, type_tag)` answers Result<T> for a field
// of type T (type_tag is a null T pointer). The first failure ends the read.
template<typename Record, typename Table, typename Read>
Result<void> read_json_fields(Table const& table, Record& record, Read&& read)
{
    Result<void> outcome;
    std::apply(
        [&](auto const&... field) {
            auto const one = [&](auto const& f) {
                using T = std::remove_reference_t<decltype(record.*f.member)>;
                auto value = read(f.key, static_cast<T const*>(nullptr));
                if (!value) {
                    outcome = value.release_error();
                    return false;
                }
                record.*f.member = value.release_value();
                return true;
            };
            (one(field) && ...);
        },
        table);
    return outcome;
}

// Hands every field to `write(key, value)` in table order.
template<typename Record, typename Table, typename Write>
void write_json_fields(Table const& table, Record const& record, Write&& write)
{
    std::apply([&](auto const&... field) { (write(field.key, record.*field.member), ...); }, table);
}

} // namespace lumvexa
