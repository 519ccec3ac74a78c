#include "file_access/image_file.h"

#include "core/path_text.h"
#include "core/text.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace lumvexa {

namespace {

constexpr std::array<std::string_view, 11> SUPPORTED_EXTENSIONS { "jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "ico", "webp", "heic", "heif" };
constexpr std::array<std::string_view, 6> PARTIAL_ENDINGS { ".tmp", ".temp", ".part", ".crdownload", ".download", ".bak" };

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_folded(std::string_view text, std::string_view lower_prefix)
{
    if (text.size() < lower_prefix.size())
        return false;
    for (size_t i = 0; i < lower_prefix.size(); ++i) {
        if (ascii_lower(text[i]) != lower_prefix[i])
            return false;
    }
    return true;
}

bool ends_with_folded(std::string_view text, std::string_view lower_suffix)
{
    return text.size() >= lower_suffix.size() && starts_with_folded(text.substr(text.size() - lower_suffix.size()), lower_suffix);
}

// Fills the probe from the path's own metadata (`own`) and, for a link, the followed metadata and
// link content. `stat_followed` and `read_link` are the path- or fd-relative forms.
template<typename StatFollowed, typename ReadLink>
std::optional<ImageFileProbe> probe_from(struct stat const& own, StatFollowed stat_followed, ReadLink read_link)
{
    ImageFileProbe probe;
    if (S_ISLNK(own.st_mode)) {
        if (!stat_followed(probe.metadata))
            return std::nullopt;
    } else {
        // For anything but a link, stat and lstat describe the same file.
        probe.metadata = own;
    }
    if (!S_ISREG(probe.metadata.st_mode) || probe.metadata.st_size <= 0)
        return std::nullopt;
    if (S_ISLNK(own.st_mode)) {
        probe.is_symlink = true;
        probe.link_metadata = own;
        probe.symlink_target = read_link(static_cast<size_t>(own.st_size));
    }
    return probe;
}

// readlink into a buffer sized from the link's own size, grown when the link changed meanwhile.
template<typename ReadLinkCall>
std::optional<fs::path> read_link_content(size_t size_hint, ReadLinkCall call)
{
    std::string buffer(size_hint > 0 ? size_hint + 1 : 256, '\0');
    for (;;) {
        ssize_t const length = call(buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            return fs::path(std::move(buffer));
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

bool has_supported_image_name(std::string_view name)
{
    if (name.empty() || !is_valid_utf8(name))
        return false;
    if (name.front() == '.')
        return false;
    if (starts_with_folded(name, "~$"))
        return false;
    for (auto const ending : PARTIAL_ENDINGS) {
        if (ends_with_folded(name, ending))
            return false;
    }
    auto const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    auto const extension = name.substr(dot + 1);
    // Full Unicode lower-casing maps no non-ASCII character onto the letters of these extensions
    // (only the Kelvin sign lower-cases to ASCII, to "k"), so ASCII folding gives the same answer.
    for (auto const supported : SUPPORTED_EXTENSIONS) {
        if (extension.size() == supported.size() && starts_with_folded(extension, supported))
            return true;
    }
    return false;
}

std::optional<ImageFileProbe> probe_image_file(fs::path const& path)
{
    std::string const& text = path.native();
    auto const name = path_file_name(text);
    if (!name || !has_supported_image_name(*name))
        return std::nullopt;
    if (has_embedded_nul(text))
        return std::nullopt;
    struct stat own;
    if (::lstat(text.c_str(), &own) != 0)
        return std::nullopt;
    return probe_from(
        own, [&](struct stat& followed) { return ::stat(text.c_str(), &followed) == 0; },
        [&](size_t size) { return read_link_content(size, [&](char* buffer, size_t length) { return ::readlink(text.c_str(), buffer, length); }); });
}

std::optional<ImageFileProbe> probe_image_file_at(int dir_fd, char const* name)
{
    if (!has_supported_image_name(name))
        return std::nullopt;
    struct stat own;
    if (::fstatat(dir_fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return probe_from(
        own, [&](struct stat& followed) { return ::fstatat(dir_fd, name, &followed, 0) == 0; },
        [&](size_t size) { return read_link_content(size, [&](char* buffer, size_t length) { return ::readlinkat(dir_fd, name, buffer, length); }); });
}

} // namespace lumvexa
