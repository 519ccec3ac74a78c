/*
 * Builds two kinds of text from file facts: a time label for people, and a colon-separated key
 * that changes with a file's size, modification time or link state. compute_file_signature probes
 * the path first and passes an accepted probe to build_file_signature; a refused path gets a
 * shorter key from stat, or just its own text when stat fails. The append helpers add to the
 * caller's string, so the order of the calls is the order of the parts.
 */
#include "file_access/file_signature.h"

#include "core/text.h"

#include <cstdlib>
#include <sys/stat.h>

namespace lumvexa {

namespace {

// Appends the decimal digits of `value` (128 bits: seconds * 10^9 can exceed 64 bits).
void append_decimal(std::string& text, unsigned __int128 value)
{
    // The largest 128-bit value has 39 decimal digits, so 40 bytes are enough.
    char digits[40];
    size_t count = 0;
    // Digits come out lowest first, so 105 is stored as 5, 0, 1 and read back in reverse. The body
    // runs once even for 0, which gives "0" and not an empty part.
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text.push_back(digits[--count]);
}

void append_unix_nanos(std::string& text, timespec time)
{
    if (time.tv_sec < 0) {
        text.push_back('0');
        return;
    }
    // The seconds are widened before the multiplication: 20000000000 s is 2 * 10^19 ns, more than
    // 64 bits hold.
    append_decimal(text, static_cast<unsigned __int128>(time.tv_sec) * 1'000'000'000u + static_cast<unsigned __int128>(time.tv_nsec));
}

} // namespace

std::string format_time_label(std::optional<timespec> time)
{
    if (!time)
        return "Unknown";
    std::tm local {};
    std::time_t const seconds = time->tv_sec;
    if (!localtime_r(&seconds, &local))
        return "Unknown";
    std::tm today {};
    std::time_t const now = std::time(nullptr);
    localtime_r(&now, &today);
    char buffer[64];
    // The day of the year recurs every year, so the year must match too.
    if (local.tm_year == today.tm_year && local.tm_yday == today.tm_yday) {
        std::strftime(buffer, sizeof buffer, "%H:%M", &local);
        return std::string("今天 ") + buffer;
    }
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string unix_nanos_text(timespec time)
{
    std::string text;
    append_unix_nanos(text, time);
    return text;
}

std::string build_file_signature(std::filesystem::path const& path, ImageFileProbe const& probe)
{
    std::string signature = "file-id-v2:";
    signature.append(to_utf8_lossy(path.native()));
    signature.push_back(':');
    if (probe.is_symlink) {
        // The link may stop resolving after the probe; its part then stays empty but keeps its
        // colons.
        if (auto const target = canonical_link_target(path))
            signature.append(*target);
    }
    signature.push_back(':');
    append_decimal(signature, static_cast<uint64_t>(probe.metadata.st_size));
    signature.push_back(':');
    append_unix_nanos(signature, probe.metadata.st_mtim);
    signature.push_back(':');
    if (probe.link_metadata)
        append_unix_nanos(signature, probe.link_metadata->st_mtim);
    else
        signature.push_back('0');
    signature.append(probe.is_symlink ? ":true" : ":false");
    return signature;
}

std::string compute_file_signature(std::filesystem::path const& path)
{
    if (auto const probe = probe_image_file(path))
        return build_file_signature(path, *probe);
    std::string const path_text = to_utf8_lossy(path.native());
    struct stat facts;
    if (::stat(path.c_str(), &facts) != 0)
        return path_text;
    std::string signature = "file-id-v2:" + path_text + ":";
    append_decimal(signature, static_cast<uint64_t>(facts.st_size));
    signature.push_back(':');
    append_unix_nanos(signature, facts.st_mtim);
    return signature;
}

std::optional<std::string> canonical_link_target(std::filesystem::path const& link)
{
    char* resolved = ::realpath(link.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string text = to_utf8_lossy(resolved);
    std::free(resolved);
    return text;
}

} // namespace lumvexa
