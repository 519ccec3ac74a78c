/*
 * Parses JSON under stricter rules than the library's own, and replaces data files while keeping
 * old content that could not be used. replace_json_file judges the old file through read_data_file
 * and the caller's check, moves it aside if either refuses it, and only then writes. No state is
 * held between calls, and parse errors come back as values, not exceptions.
 */
#include "core/json_file.h"

#include "core/files.h"
#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace lumvexa {

Result<Json> parse_json_document(std::string_view text, std::span<std::string_view const> unique_keys)
{
    if (!is_valid_utf8(text))
        return error("invalid UTF-8");
    // The reader would skip a byte-order mark; the files never start with one.
    if (text.starts_with("\xEF\xBB\xBF"))
        return error("expected value at line 1 column 1");
    std::vector<std::string> seen;
    std::string duplicate;
    // Repeated keys can be seen only while parsing, since the finished object holds each key once.
    auto const watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
        // Negative literals arrive as signed integers, so a signed zero was written "-0": it is a
        // double, as its sign says.
        if (event == Json::parse_event_t::value && parsed.is_number_integer() && !parsed.is_number_unsigned()
            && parsed.get<int64_t>() == 0)
            parsed = -0.0;
        // Depth 1 means keys of the outermost object: with "a" listed, {"a":1,"a":2} is a
        // duplicate, but {"x":{"a":1,"a":2}} is not. The first duplicate found is the one
        // reported.
        if (depth == 1 && event == Json::parse_event_t::key && duplicate.empty()) {
            auto const& key = parsed.get_ref<std::string const&>();
            if (std::find(unique_keys.begin(), unique_keys.end(), key) != unique_keys.end()) {
                if (std::find(seen.begin(), seen.end(), key) != seen.end())
                    duplicate = key;
                seen.push_back(key);
            }
        }
        // False would drop the value from the result.
        return true;
    };
    Json value;
    try {
        value = Json::parse(text, watch);
    } catch (Json::exception const& e) {
        return error(e.what());
    }
    if (!duplicate.empty())
        return error("duplicate field `" + duplicate + "`");
    return value;
}

std::string format_json_file(Json const& value)
{
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler
    // would throw.
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

Result<fs::path> data_file_path(std::string_view name)
{
    auto path = app_data_path(name);
    if (!path)
        return error("No application data folder: neither HOME nor XDG_DATA_HOME is usable");
    return *path;
}

std::optional<std::string> read_data_file(fs::path const& path, size_t max_bytes)
{
    auto text = read_regular_file(path, max_bytes);
    if (!text)
        return std::nullopt;
    return text.release_value();
}

Result<void> replace_json_file(fs::path const& path, std::string_view text, size_t max_bytes, std::function<bool(std::string_view)> const& is_usable)
{
    // lstat looks at the entry itself, so a link whose target is missing still counts as present
    // and is moved aside.
    struct stat info;
    // A folder in the file's place is left alone: the write below fails and says so.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        auto const old = read_data_file(path, max_bytes);
        if (!old || !is_usable(*old)) {
            auto const kept = fs::path(path).concat(".bad");
            // Returning here leaves the old file in place, as nothing has been written yet. A
            // ".bad" file from an earlier call is overwritten by the rename.
            if (::rename(path.c_str(), kept.c_str()) != 0)
                return error(system_error_text(errno));
            std::fprintf(stderr, "%s could not be used and was replaced; its content is kept in %s\n", path.c_str(), kept.c_str());
        }
    }
    return write_file_atomic(path, text);
}

} // namespace lumvexa
