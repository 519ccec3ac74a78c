/*
 * Turns pin session records into JSON text and back, and keeps them and the pin snapshots as files
 * under the application's cache folder. Writing goes from record to JSON to text to an atomic
 * write; reading goes the other way, through a strict parse and typed lookups that stop at the
 * first problem. Files of both kinds are named from the sanitized id, which keeps the name inside
 * its folder. Nothing is held in memory between calls.
 */
#include "commands/pin/pin_session.h"

#include "core/base64.h"
#include "core/files.h"
#include "core/json_file.h"
#include "core/path_text.h"
#include "core/strict_json.h"
#include "core/text.h"

#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvexa {

namespace {

constexpr std::string_view SNAPSHOT_URL_PREFIX = "data:image/png;base64,";
constexpr size_t SESSION_MAX_DEPTH = 64;

fs::path cache_folder(std::string_view name)
{
    return app_cache_dir() / name;
}

// Reads one member of the session object with the type its key demands.
class SessionReader {
public:
    // Holds a reference, so the parsed document must outlive the reader and the pointers it hands
    // out.
    explicit SessionReader(Json const& object)
        : m_object(object)
    {
    }

    Json const* find(std::string_view key) const
    {
        auto const it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }

    Result<Json const*> required(std::string_view key) const
    {
        if (auto const* value = find(key))
            return value;
        return error("missing field `" + std::string(key) + "`");
    }

    Result<std::string> text(std::string_view key) const
    {
        auto const* value = TRY(required(key));
        if (!value->is_string())
            return invalid(key, "a string");
        return value->get<std::string>();
    }

    Result<uint32_t> size(std::string_view key) const
    {
        auto const* value = TRY(required(key));
        // A minus sign, a fraction or an exponent makes the value something other than unsigned,
        // so -1, 640.5 and 4e2 fail here. The limit is tested on 64 bits because narrowing first
        // would turn 4294967296 into 0.
        if (!value->is_number_unsigned() || value->get<uint64_t>() > std::numeric_limits<uint32_t>::max())
            return invalid(key, "an integer from 0 to 4294967295");
        return value->get<uint32_t>();
    }

    // Takes the value instead of looking it up, so an optional key and a required one share the
    // type check.
    Result<bool> flag(Json const& value, std::string_view key) const
    {
        if (!value.is_boolean())
            return invalid(key, "a boolean");
        return value.get<bool>();
    }

private:
    static Error invalid(std::string_view key, std::string_view expected)
    {
        return error("invalid type for field `" + std::string(key) + "`, expected " + std::string(expected));
    }

    Json const& m_object;
};

} // namespace

// Dots, slashes and the bytes of non-ASCII letters are dropped, so "../../state" becomes "state"
// and cannot climb out of a folder. Ids that differ only in dropped characters share one file:
// "ab!" and "ab" both give "ab".
std::string sanitize_pin_id(std::string_view pin_id)
{
    std::string kept;
    for (char const c : pin_id) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            kept += c;
    }
    return kept;
}

fs::path pin_session_path(std::string_view pin_id)
{
    // An id with nothing left would give the name ".json", which is why reading and deleting test
    // for that first.
    return cache_folder("pin-sessions") / (sanitize_pin_id(pin_id) + ".json");
}

Json pin_session_json(PinSession const& session)
{
    // The key names must match those parse_pin_session looks up, or a written file no longer reads
    // back.
    return Json {
        { "pinId", session.pin_id },
        { "snapshotPath", session.snapshot_path },
        { "sourceKind", session.source_kind },
        { "sourceTitle", session.source_title },
        { "initialWidth", session.initial_width },
        { "initialHeight", session.initial_height },
        { "capturedCssWidth", session.captured_css_width },
        { "capturedCssHeight", session.captured_css_height },
        { "snapshotPixelWidth", session.snapshot_pixel_width },
        { "snapshotPixelHeight", session.snapshot_pixel_height },
        { "initialOpacity", session.initial_opacity },
        { "alwaysOnTop", session.always_on_top },
        { "focus", session.focus },
        { "createdAt", session.created_at },
    };
}

std::string format_pin_session(PinSession const& session)
{
    return format_json_file(pin_session_json(session));
}

Result<PinSession> parse_pin_session(std::string_view text)
{
    auto parsed = TRY(parse_strict_json(text, SESSION_MAX_DEPTH));
    if (!parsed.value.is_object())
        return error("invalid type: expected a pin session object");
    // The parser lists repeated keys by path. A path of one element is a key of the session
    // itself; a repeat deeper down, inside a skipped member, has a longer path and is let through.
    for (auto const& path : parsed.duplicate_keys) {
        if (path.size() == 1)
            return error("duplicate field `" + path.front() + "`");
    }
    SessionReader const read(parsed.value);
    PinSession session;
    session.pin_id = TRY(read.text("pinId"));
    session.snapshot_path = TRY(read.text("snapshotPath"));
    session.source_kind = TRY(read.text("sourceKind"));
    session.source_title = TRY(read.text("sourceTitle"));
    session.initial_width = TRY(read.size("initialWidth"));
    session.initial_height = TRY(read.size("initialHeight"));
    session.captured_css_width = TRY(read.size("capturedCssWidth"));
    session.captured_css_height = TRY(read.size("capturedCssHeight"));
    session.snapshot_pixel_width = TRY(read.size("snapshotPixelWidth"));
    session.snapshot_pixel_height = TRY(read.size("snapshotPixelHeight"));
    auto const* opacity = TRY(read.required("initialOpacity"));
    if (!opacity->is_number())
        return error("invalid type for field `initialOpacity`, expected a number");
    session.initial_opacity = opacity->get<double>();
    // The inner TRY fails on a missing key, the outer one on a wrong type.
    session.always_on_top = TRY(read.flag(*TRY(read.required("alwaysOnTop")), "alwaysOnTop"));
    // An absent key leaves the struct's default; a present one must still be a boolean, so null
    // fails.
    if (auto const* focus = read.find("focus"))
        session.focus = TRY(read.flag(*focus, "focus"));
    auto const* created_at = TRY(read.required("createdAt"));
    // Not read through size(), whose 32-bit limit is far below a value such as 1765000000000.
    if (!created_at->is_number_unsigned())
        return error("invalid type for field `createdAt`, expected a whole number of milliseconds");
    session.created_at = created_at->get<uint64_t>();
    return session;
}

Result<void> write_pin_session(PinSession const& session)
{
    TRY(ensure_directory(cache_folder("pin-sessions")));
    return write_file_atomic(pin_session_path(session.pin_id), format_pin_session(session));
}

Result<std::optional<PinSession>> read_pin_session(std::string_view pin_id)
{
    if (sanitize_pin_id(pin_id).empty())
        return std::optional<PinSession> {};
    auto const path = pin_session_path(pin_id);
    struct stat status { };
    // Separates absence from failure: a failed stat answers nothing, while something that exists
    // but cannot be read or parsed goes on to return an error.
    if (::stat(path.c_str(), &status) != 0)
        return std::optional<PinSession> {};
    // A session record is a few hundred bytes; a FIFO or a huge file there is refused.
    auto const text = TRY(read_regular_file(path, size_t(1) << 20));
    return std::optional(TRY(parse_pin_session(text)));
}

void delete_pin_session(std::string_view pin_id)
{
    if (sanitize_pin_id(pin_id).empty())
        return;
    ::unlink(pin_session_path(pin_id).c_str());
}

Result<std::string> save_pin_snapshot(std::string_view pin_id, std::string_view data_url)
{
    auto const id = sanitize_pin_id(pin_id);
    if (id.empty())
        return error("Invalid pin id");
    if (!data_url.starts_with(SNAPSHOT_URL_PREFIX))
        return error("Pin snapshot must be a PNG data URL");
    // Decoding comes before the write, so a malformed payload leaves an earlier snapshot of the
    // same id as it was.
    auto const bytes = TRY(base64_decode(data_url.substr(SNAPSHOT_URL_PREFIX.size())));
    auto const path = cache_folder("pin-snapshots") / (id + ".png");
    TRY(write_file_atomic(path, bytes));
    return to_utf8_lossy(path.native());
}

void delete_pin_snapshot(std::string_view path)
{
    // Only the application's own copies are removed, never an image the user pinned: the resolved
    // target must lie inside one of the two folders. A path that cannot be resolved is left alone.
    std::error_code failure;
    // Resolving follows links and removes "." and "..", so the folder test below compares the
    // file's real location. It also needs the file to exist.
    auto const target = fs::canonical(fs::path(path), failure);
    if (failure)
        return;
    // The roots are resolved like the target: if the cache folder is reached through a link, the
    // target's path starts with the real location and would not match the unresolved root. A
    // folder that cannot be resolved is compared by its plain path.
    auto resolved_root = [](std::string_view name) {
        std::error_code ignored;
        auto const root = cache_folder(name);
        auto canonical = fs::canonical(root, ignored);
        return ignored ? root : canonical;
    };
    for (auto const* name : { "pin-snapshots", "clipboard" }) {
        if (path_starts_with(target.native(), resolved_root(name).native())) {
            ::unlink(target.c_str()); // fails on the folder itself, which stays
            return;
        }
    }
}

} // namespace lumvexa
