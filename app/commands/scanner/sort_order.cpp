/*
 * Puts image paths in order by name, natural name, time or size. Each mode supplies a key function
 * and a comparison to stable_sort_by_key, which reads all keys before it sorts. Natural order
 * needs no comparison code of its own: natural_name_key builds strings whose plain byte order is
 * already the wanted one.
 */
#include "commands/scanner/sort_order.h"

#include "core/path_text.h"
#include "core/text.h"

#include <cstdint>
#include <optional>
#include <sys/stat.h>

namespace lumvexa {

namespace {

// Only ASCII digits count, whatever the locale; bytes of multi-byte characters are treated as
// text.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append_number(std::string& key, std::string_view digits)
{
    uint64_t value = 0;
    for (char const c : digits) {
        uint64_t const digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying. With 1844674407370955161 read so far, a next
        // digit 5 just fits, as the bound is the same number; for a 6 the bound is one lower, so
        // the value becomes 0.
        if (value > (UINT64_MAX - digit) / 10) {
            value = 0;
            break;
        }
        value = value * 10 + digit;
    }
    // The largest 64-bit value has 20 digits; the last byte is for the closing NUL.
    char buffer[21];
    for (int i = 19; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    buffer[20] = '\0';
    // The explicit length keeps the NUL in the key, where it ends the element.
    key.append(buffer, 21);
}

// The file name when it is valid UTF-8.
std::optional<std::string_view> usable_name(fs::path const& path)
{
    auto const name = path_file_name(path.native());
    if (!name || !is_valid_utf8(*name))
        return std::nullopt;
    return name;
}

std::optional<struct stat> followed_metadata(fs::path const& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

SortMode parse_sort_mode(std::string_view text)
{
    if (text == "name")
        return SortMode::Name;
    if (text == "modified")
        return SortMode::Modified;
    if (text == "size")
        return SortMode::Size;
    return SortMode::Natural;
}

std::string natural_name_key(std::string_view text)
{
    std::string key;
    key.reserve(text.size() + 24);
    size_t i = 0;
    while (i < text.size()) {
        // The first character decides the kind of run, so the inner loop always takes at least one
        // character and the outer loop moves on.
        bool const digits = is_digit(text[i]);
        size_t end = i;
        while (end < text.size() && is_digit(text[end]) == digits)
            ++end;
        if (digits) {
            append_number(key, text.substr(i, end - i));
        } else {
            key.append(text.substr(i, end - i));
            // NUL is lower than any other byte, so a shorter run wins: "a1.jpg" sorts before
            // "a.jpg", since "a" ends where the other run goes on with a dot.
            key.push_back('\0');
        }
        i = end;
    }
    return key;
}

void sort_paths_by_mode(std::vector<fs::path>& paths, SortMode mode)
{
    switch (mode) {
    case SortMode::Name:
        // Nothing (no usable name) sorts before every name. The key owns its text: paths move.
        stable_sort_by_key(
            paths, [](fs::path const& path) -> std::optional<std::string> {
                auto const name = usable_name(path);
                return name ? std::optional<std::string>(*name) : std::nullopt;
            },
            std::less<> {});
        return;
    case SortMode::Natural:
        stable_sort_by_key(
            paths, [](fs::path const& path) { return natural_name_key(usable_name(path).value_or("")); }, std::less<> {});
        return;
    case SortMode::Modified:
        stable_sort_by_key(
            paths,
            [](fs::path const& path) -> std::optional<timespec> {
                auto const info = followed_metadata(path);
                if (!info)
                    return std::nullopt;
                return info->st_mtim;
            },
            [](std::optional<timespec> const& a, std::optional<timespec> const& b) {
                // A path with a time goes before one without. Two without are equal, so they keep
                // their input order.
                if (!a || !b)
                    return a.has_value() && !b.has_value();
                if (a->tv_sec != b->tv_sec)
                    return a->tv_sec > b->tv_sec;
                return a->tv_nsec > b->tv_nsec;
            });
        return;
    case SortMode::Size:
        stable_sort_by_key(
            paths,
            [](fs::path const& path) -> uint64_t {
                auto const info = followed_metadata(path);
                // A file that cannot be read ties with empty files at the end of the list.
                return info ? static_cast<uint64_t>(info->st_size) : 0;
            },
            std::greater<> {});
        return;
    }
}

void sort_paths_natural(std::vector<fs::path>& paths) { sort_paths_by_mode(paths, SortMode::Natural); }

} // namespace lumvexa
