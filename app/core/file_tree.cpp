/*
 * Walks and removes folder trees through directory descriptors, opening each level relative to its
 * parent, so a folder replaced by a link midway is refused and not followed. The two public
 * functions open the starting point, then recurse through walk_at or remove_at. Each level holds
 * its own Directory, which closes when that level is done.
 */
#include "core/file_tree.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace lumvexa {

namespace {

using Directory = std::unique_ptr<DIR, decltype([](DIR* dir) { ::closedir(dir); })>;

int open_folder_at(int parent, char const* name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Takes ownership of `fd`.
Directory adopt_folder(int fd)
{
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor; on failure it is still ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        ::close(fd);
    return Directory(dir);
}

bool is_dot_or_dot_dot(char const* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

void walk_at(Directory dir, fs::path const& path, FileVisitor const& visit)
{
    while (dirent const* entry = ::readdir(dir.get())) {
        if (is_dot_or_dot_dot(entry->d_name))
            continue;
        struct stat info;
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        fs::path const child = path / entry->d_name;
        if (S_ISDIR(info.st_mode)) {
            if (auto sub = adopt_folder(open_folder_at(::dirfd(dir.get()), entry->d_name)))
                walk_at(std::move(sub), child, visit);
        } else {
            visit(child, info);
        }
    }
}

bool remove_at(int parent, char const* name)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return true;
    // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX; other errors are final.
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (auto dir = adopt_folder(open_folder_at(parent, name))) {
        while (dirent const* entry = ::readdir(dir.get())) {
            if (!is_dot_or_dot_dot(entry->d_name))
                remove_at(::dirfd(dir.get()), entry->d_name);
        }
    }
    // Also tried when the folder could not be opened, since an empty one can be removed without
    // reading it.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

} // namespace

void walk_files(fs::path const& folder, FileVisitor const& visit)
{
    if (auto dir = adopt_folder(open_folder_at(AT_FDCWD, folder.c_str())))
        walk_at(std::move(dir), folder, visit);
}

bool remove_tree(fs::path const& path)
{
    // "a/b/" keeps its trailing slash when normalised and so has no file name; taking the parent
    // path yields "a/b".
    fs::path target = path.lexically_normal();
    if (!target.has_filename())
        target = target.parent_path();
    if (target.empty() || target == target.root_path() || target.filename() == "." || target.filename() == "..")
        return false;
    fs::path const parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    int const parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // With no parent folder, the path is gone already.
    if (parent_fd < 0)
        return errno == ENOENT;
    bool const removed = remove_at(parent_fd, target.filename().c_str());
    ::close(parent_fd);
    return removed;
}

} // namespace lumvexa
