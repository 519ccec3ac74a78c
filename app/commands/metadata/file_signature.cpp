/*
 * Turns file times into labels for people and file states into signature strings for caches.
 * compute_file_signature probes the path and hands the result to build_file_signature, which joins
 * the path, the link target, the size and the times with colons. A change in one of these parts
 * gives a new signature; the file's content is not read.
 */
#include "commands/metadata/file_signature.h"

#include "core/text.h"

#include <cstdlib>
#include <sys/stat.h>

namespace lumvexa {

namespace {

std::string format_local(struct tm const& local, char const* pattern)
{
    char text[64];
    size_t const length = std::strftime(text, sizeof text, pattern, &local);
    // strftime returns 0 when the text does not fit, which gives an empty string.
    return std::string(text, length);
}

std::string signature_path(fs::path const& path)
{
    return to_utf8_lossy(path.native());
}

} // namespace

std::string format_time_label(std::optional<struct timespec> time)
{
    if (!time)
        return "Unknown";
    struct tm local;
    time_t const seconds = time->tv_sec;
    if (!::localtime_r(&seconds, &local))
        return "Unknown";
    time_t const now = ::time(nullptr);
    struct tm today;
    // The day of the year repeats every year, so the year has to match as well.
    if (::localtime_r(&now, &today) && today.tm_year == local.tm_year && today.tm_yday == local.tm_yday)
        return "今天 " + format_local(local, "%H:%M");
    return format_local(local, "%Y-%m-%d %H:%M:%S");
}

std::string unix_nanos_text(struct timespec time)
{
    if (time.tv_sec < 0 || time.tv_nsec < 0 || time.tv_nsec >= 1'000'000'000)
        return "0";
    // 64 bits run out at about 18.4 thousand million seconds: 20000000000 s is already 2 * 10^19
    // ns.
    unsigned __int128 nanos = static_cast<unsigned __int128>(time.tv_sec) * 1'000'000'000u + static_cast<unsigned>(time.tv_nsec);
    std::string digits;
    // The body runs once even for zero, which gives "0" rather than an empty text.
    do {
        digits.insert(digits.begin(), char('0' + int(nanos % 10)));
        nanos /= 10;
    } while (nanos != 0);
    return digits;
}

std::optional<std::string> canonical_link_target(fs::path const& link)
{
    // Given a null buffer, realpath allocates the result, which must be freed here. It fails for a
    // link whose target is gone.
    char* resolved = ::realpath(link.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string text = to_utf8_lossy(resolved);
    std::free(resolved);
    return text;
}

std::string build_file_signature(fs::path const& path, ImageFileProbe const& probe)
{
    // A link that does not resolve puts an empty target into the signature; the flag at the end
    // still tells it from a plain file.
    std::string const target = probe.is_symlink ? canonical_link_target(path).value_or("") : "";
    std::string const link_nanos = probe.is_symlink && probe.link_metadata ? unix_nanos_text(probe.link_metadata->st_mtim) : "0";
    return "file-id-v2:" + signature_path(path) + ":" + target + ":" + std::to_string(probe.metadata.st_size) + ":"
        + unix_nanos_text(probe.metadata.st_mtim) + ":" + link_nanos + ":" + (probe.is_symlink ? "true" : "false");
}

std::string compute_file_signature(fs::path const& path)
{
    // Each step down knows less: without a probe the link fields are left out, and when stat fails
    // too the bare path remains, which does not change with the file.
    if (auto const probe = probe_image_file(path))
        return build_file_signature(path, *probe);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return "file-id-v2:" + signature_path(path) + ":" + std::to_string(info.st_size) + ":" + unix_nanos_text(info.st_mtim);
    return signature_path(path);
}

} // namespace lumvexa
