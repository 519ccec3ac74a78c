/*
 * Turns the record of the last good manifest into JSON text and back, and moves that text to and
 * from the file that manifest_cache_path names. A write goes from path to text to folder to file,
 * a read from path to text to record, and a step that yields nothing ends the call. The formatter
 * and both input shapes, object and array, share one member order, so an index means the same
 * member in each of them. No record is kept in memory between calls.
 */
#include "commands/update/manifest_cache.h"

#include "commands/update/update_manifest.h"
#include "core/files.h"
#include "core/json_file.h"
#include "core/text.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace lumvexa {

namespace {

// The order is part of the format: format_manifest_cache pairs its values with these names by
// index, parse_manifest_cache reads m[0] to m[8] by index, and an array file has no names at all.
// A name moved or inserted here must move in those places too.
constexpr std::array<std::string_view, 9> KEYS = { "fetched_at_unix", "manifest_url", "app_id", "product_domain", "platform",
    "channel", "manifest", "last_failure_at_unix", "failure_count" };

// The whole file is a few kilobytes; anything far larger is not ours.
constexpr size_t MAX_CACHE_BYTES = 4 << 20;

// Members of an object in record order, or the nine values of an array; null where absent.
std::optional<std::array<Json const*, 9>> members(Json const& value)
{
    std::array<Json const*, 9> out {};
    if (value.is_array()) {
        // Without names nothing tells which value was left out, so eight values are refused even
        // if only the optional failure time is missing.
        if (value.size() != KEYS.size())
            return std::nullopt;
        for (size_t i = 0; i < KEYS.size(); ++i)
            out[i] = &value[i];
        return out;
    }
    if (!value.is_object())
        return std::nullopt;
    for (size_t i = 0; i < KEYS.size(); ++i) {
        auto const found = value.find(KEYS[i]);
        // The pointers lead into `value`, which must outlive them. A missing member is passed on
        // as null for the caller to judge, and members with other names are ignored.
        out[i] = found == value.end() ? nullptr : &*found;
    }
    return out;
}

// `limit` is inclusive: with the 32-bit maximum, 4294967295 passes and 4294967296 does not.
// Numbers that the parser holds as signed or floating point, such as -1, 1.5 and 1e3, give
// nothing, as does the text "1".
std::optional<uint64_t> unsigned_number(Json const* value, uint64_t limit)
{
    if (value == nullptr || !value->is_number_unsigned())
        return std::nullopt;
    auto const number = value->get<uint64_t>();
    if (number > limit)
        return std::nullopt;
    return number;
}

} // namespace

std::optional<fs::path> manifest_cache_path()
{
    if (char const* value = std::getenv("LUMVEXA_UPDATE_CACHE_FILE"); value && is_valid_utf8(value)) {
        if (*value == '\0')
            return std::nullopt;
        return fs::path(value);
    }
    return app_data_path(MANIFEST_CACHE_FILE_NAME);
}

std::optional<std::string> format_manifest_cache(CachedManifest const& record)
{
    // Must follow the order of KEYS. An unset failure time is written as null, so the text holds
    // all nine members.
    Json const values[] = {
        record.fetched_at_unix,
        record.manifest_url,
        record.app_id,
        record.product_domain,
        record.platform,
        record.channel,
        record.manifest,
        record.last_failure_at_unix ? Json(*record.last_failure_at_unix) : Json(nullptr),
        record.failure_count,
    };
    std::string out = "{";
    for (size_t i = 0; i < KEYS.size(); ++i) {
        auto key = write_manifest_json(Json(KEYS[i]));
        auto value = write_manifest_json(values[i], 2);
        if (!key || !value)
            return std::nullopt;
        std::string indented;
        // The value was laid out as if it stood at the left edge, so its later lines move two
        // spaces inwards: "e" sits two deep in the manifest alone and four deep in the file. JSON
        // escapes line breaks inside strings, so this touches only the layout.
        for (char const c : *value) {
            indented += c;
            if (c == '\n')
                indented += "  ";
        }
        out += (i ? ",\n  " : "\n  ") + *key + ": " + indented;
    }
    return out + "\n}";
}

std::optional<CachedManifest> parse_manifest_cache(std::string_view text)
{
    auto const value = parse_json_document(text, KEYS);
    if (!value)
        return std::nullopt;
    auto const found = members(*value);
    if (!found)
        return std::nullopt;
    auto const& m = *found;
    auto const fetched = unsigned_number(m[0], std::numeric_limits<uint64_t>::max());
    auto const count = unsigned_number(m[8], std::numeric_limits<uint32_t>::max());
    // Absent and null both mean that no check has failed. Any other value must be a valid number,
    // or the whole record is refused rather than read as one without failures.
    bool const failure_time_absent = m[7] == nullptr || m[7]->is_null();
    auto const failure_time = unsigned_number(m[7], std::numeric_limits<uint64_t>::max());
    if (!fetched || !count || (!failure_time_absent && !failure_time) || m[6] == nullptr)
        return std::nullopt;
    // These are the text members, manifest_url to channel; only their type is checked, so empty
    // text passes.
    for (size_t i = 1; i <= 5; ++i)
        if (m[i] == nullptr || !m[i]->is_string())
            return std::nullopt;
    // The manifest is copied out because `value` ends with this call, and the count fits its cast
    // because unsigned_number has already held it to 32 bits.
    return CachedManifest {
        .fetched_at_unix = *fetched,
        .manifest_url = m[1]->get<std::string>(),
        .app_id = m[2]->get<std::string>(),
        .product_domain = m[3]->get<std::string>(),
        .platform = m[4]->get<std::string>(),
        .channel = m[5]->get<std::string>(),
        .manifest = *m[6],
        .last_failure_at_unix = failure_time,
        .failure_count = static_cast<uint32_t>(*count),
    };
}

void write_manifest_cache(CachedManifest const& record)
{
    auto const path = manifest_cache_path();
    if (!path)
        return;
    // Made before the disk is touched, so a record that cannot be written as text leaves folder
    // and file as they were.
    auto const text = format_manifest_cache(record);
    if (!text)
        return;
    if (path->has_parent_path() && !ensure_directory(path->parent_path()))
        return;
    // A unique temporary file renamed over the target: two checks at once never publish a mix.
    (void)write_file_atomic(*path, *text);
}

std::optional<CachedManifest> read_manifest_cache()
{
    auto const path = manifest_cache_path();
    if (!path)
        return std::nullopt;
    auto const text = read_data_file(*path, MAX_CACHE_BYTES);
    if (!text)
        return std::nullopt;
    return parse_manifest_cache(*text);
}

CachedManifest with_failure_recorded(CachedManifest record, uint64_t now)
{
    record.last_failure_at_unix = now;
    // Stops at 4294967295 instead of wrapping to 0, which would read as no failure; the failure
    // time moves on even then.
    if (record.failure_count < std::numeric_limits<uint32_t>::max())
        ++record.failure_count;
    return record;
}

} // namespace lumvexa
