/*
 * Opens folders as owned handles, lists their entries and words the errors and paths that go with
 * them. A handle from open or open_at feeds next, which read_all drains into copies. The read
 * position is shared, so a second pass over the same handle finds nothing left.
 */
#include "commands/scanner/directory.h"

#include "core/text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lumvexa {

std::optional<Directory> Directory::open(char const* path, int* error_code)
{
    DIR* dir = ::opendir(path);
    if (!dir) {
        if (error_code)
            *error_code = errno;
        return std::nullopt;
    }
    return Directory(dir);
}

std::optional<Directory> Directory::open_at(Directory const& parent, char const* name, int* error_code)
{
    // Resolving one name against the parent's handle keeps deep folders reachable when their full
    // path exceeds PATH_MAX.
    int const fd = ::openat(parent.fd(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        // errno is saved before close, which may overwrite it.
        if (error_code)
            *error_code = errno;
        // fdopendir takes over the descriptor only when it succeeds.
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    return Directory(dir);
}

dirent const* Directory::next()
{
    while (dirent const* entry = ::readdir(m_dir.get())) {
        char const* name = entry->d_name;
        // Only "." and ".." are dropped; ".cache" passes.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        return entry;
    }
    return nullptr;
}

std::vector<DirectoryEntry> Directory::read_all()
{
    std::vector<DirectoryEntry> entries;
    while (dirent const* entry = next())
        entries.push_back(DirectoryEntry { entry->d_name, entry->d_type });
    return entries;
}

Error folder_error(std::string_view operation, int code)
{
    // Other codes, such as ENOTDIR, become "scan_failed".
    char const* kind = code == ENOENT ? "not_found" : (code == EACCES || code == EPERM) ? "permission_denied"
                                                                                        : "scan_failed";
    return error(std::string(kind) + ": " + std::string(operation) + ": " + system_error_text(code));
}

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.empty() && folder.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

} // namespace lumvexa
