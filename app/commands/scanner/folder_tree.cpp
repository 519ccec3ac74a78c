/*
 * Lists one folder level for the tree view and turns its entries into JSON. The scan checks the
 * path with stat first, then reads the directory once and sorts each entry into a folder list or a
 * file list. Both lists are ordered separately and joined at the end. Entries are looked up
 * relative to the open directory's descriptor, while the joined path serves only as text in the
 * result.
 */
#include "commands/scanner/folder_tree.h"

#include "commands/scanner/directory.h"
#include "core/path_text.h"
#include "core/text.h"
#include "file_access/image_file.h"
#include "file_access/security_scope.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace lumvexa {

namespace {

// Whether an entry directly inside the subfolder `name` is a supported image; stops at the first.
bool holds_images(Directory const& parent, char const* name)
{
    // A subfolder that cannot be opened counts as having no images, so one closed folder does not
    // fail its parent's listing.
    auto folder = Directory::open_at(parent, name);
    if (!folder)
        return false;
    return folder->find([&](char const* child, unsigned char type) {
        return (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) && probe_image_file_at(folder->fd(), child);
    });
}

void sort_by_lower_name(std::vector<TreeEntry>& entries)
{
    std::vector<std::pair<std::string, TreeEntry>> keyed;
    keyed.reserve(entries.size());
    for (auto& entry : entries) {
        // The key is made before the entry is moved, because it reads the entry's name.
        auto key = to_lower_unicode(entry.name);
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    // Stable, so names that differ only in case keep the order in which the directory returned
    // them.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        entries[i] = std::move(keyed[i].second);
}

} // namespace

Json to_json(TreeEntry const& entry)
{
    return Json {
        { "entry_type", entry.type == TreeEntry::Type::Folder ? "folder" : "file" },
        { "path", entry.path },
        { "name", entry.name },
        { "has_images", entry.has_images },
        { "file_size", entry.file_size },
    };
}

Result<std::vector<TreeEntry>> scan_tree_children(fs::path const& folder)
{
    (void)start_security_scoped_access(folder);
    struct stat info;
    // A C string ends at the first NUL, so without this check stat would look at a shortened path.
    if (has_embedded_nul(folder.native()))
        return folder_error("metadata", EINVAL);
    if (::stat(folder.c_str(), &info) != 0)
        return folder_error("metadata", errno);
    if (!S_ISDIR(info.st_mode))
        return error("Not a directory");
    int code = 0;
    auto dir = Directory::open(folder.c_str(), &code);
    if (!dir)
        return folder_error("read_dir", code);

    std::vector<TreeEntry> folders;
    std::vector<TreeEntry> files;
    dir->find([&](char const* name, unsigned char type) {
        // Some file systems report no type. It is then taken from the entry itself, not from a
        // link's target, so that the file test below can rely on it.
        if (type == DT_UNKNOWN) {
            struct stat own;
            if (::fstatat(dir->fd(), name, &own, AT_SYMLINK_NOFOLLOW) != 0)
                return false;
            type = IFTODT(own.st_mode);
        }
        auto const path = to_utf8_lossy(join_path(folder.native(), name));
        struct stat followed;
        // Flags of 0 follow links, so a link to a folder is listed as a folder. A dangling link
        // fails here and goes on to the image probe.
        if (::fstatat(dir->fd(), name, &followed, 0) == 0 && S_ISDIR(followed.st_mode)) {
            folders.push_back(TreeEntry { TreeEntry::Type::Folder, path, to_utf8_lossy(name), holds_images(*dir, name), 0 });
        } else if (type == DT_REG || type == DT_LNK) {
            if (auto const probe = probe_image_file_at(dir->fd(), name))
                files.push_back(TreeEntry { TreeEntry::Type::File, path, name, false, static_cast<uint64_t>(probe->metadata.st_size) });
        }
        // Returning false keeps find going to the next entry.
        return false;
    });
    sort_by_lower_name(folders);
    sort_by_lower_name(files);
    folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    return folders;
}

} // namespace lumvexa
