#include "commands/scanner/folder_scan.h"

#include "commands/scanner/directory.h"
#include "core/path_text.h"
#include "core/text.h"
#include "file_access/file_signature.h"
#include "file_access/image_file.h"
#include "file_access/security_scope.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unordered_set>

namespace lumvexa {

namespace {

// `folder` opened for listing, with its metadata in `info`; nothing when it is no folder.
Result<std::optional<Directory>> open_listed_folder(fs::path const& folder, struct stat& info)
{
    if (has_embedded_nul(folder.native()))
        return std::optional<Directory> {};
    if (::stat(folder.c_str(), &info) != 0)
        return folder_error("metadata", errno);
    if (!S_ISDIR(info.st_mode))
        return std::optional<Directory> {};
    int code = 0;
    auto dir = Directory::open(folder.c_str(), &code);
    if (!dir)
        return folder_error("read_dir", code);
    return dir;
}

// Entries whose listed type rules them out spare the probe's system call.
bool may_be_image(unsigned char type) { return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN; }

std::vector<ImageFileEntry> build_entries(std::vector<fs::path> const& paths)
{
    std::vector<ImageFileEntry> entries;
    entries.reserve(paths.size());
    for (auto const& path : paths) {
        if (auto entry = build_image_file_entry(path))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(FolderId const&) const = default;
};

struct FolderIdHash {
    size_t operator()(FolderId const& id) const { return std::hash<uint64_t> {}(static_cast<uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(id.device)); }
};

// The depth-first walk of scan_compare_folder, on a stack of its own: a tree of any depth takes
// memory, not the thread's stack. Folders are known by device and inode, which names each real
// folder once, as its canonical path does.
class CompareWalk {
public:
    CompareWalk(bool recursive, uint64_t limit)
        : m_recursive(recursive)
        , m_limit(limit)
    {
    }

    void walk_root(Directory dir, std::string const& folder, struct stat const& info)
    {
        m_visited.insert(FolderId { info.st_dev, info.st_ino });
        m_path = folder;
        enter(std::move(dir));
        while (!m_stack.empty())
            step();
    }

    std::vector<fs::path>& kept() { return m_kept; }
    uint64_t total_seen() const { return m_total_seen; }
    uint64_t unlisted() const { return m_unlisted; }
    // Whether the limit left out images that could have been listed.
    bool cut_by_limit() const { return m_cut_by_limit; }

private:
    // An entry of a folder that the walk takes: an image, or a folder to walk.
    struct Item {
        std::string name;
        bool image;
        FolderId folder;
    };

    // A folder under way: its items in walk order, the next one, and its listing, kept open only
    // while a folder among the items is still to be opened from it.
    struct Frame {
        std::vector<Item> items;
        size_t next { 0 };
        size_t last_folder { 0 };
        size_t path_length { 0 };
        std::optional<Directory> dir;
    };

    static bool links_to_folder(Directory const& dir, DirectoryEntry const& entry)
    {
        struct stat info;
        bool link = entry.type == DT_LNK;
        if (entry.type == DT_UNKNOWN)
            link = ::fstatat(dir.fd(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        return link && ::fstatat(dir.fd(), entry.name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
    }

    // Lists the folder at m_path in walk order, sorts out its images and subfolders while it is
    // open, and puts it on the stack.
    void enter(Directory dir)
    {
        struct Entry {
            std::string name;
            unsigned char type;
            bool links_to_folder;
            std::string lower_name;
        };
        std::vector<Entry> entries;
        for (auto& listed : dir.read_all()) {
            bool const link = links_to_folder(dir, listed);
            auto lower = to_lower_unicode(to_utf8_lossy(listed.name));
            entries.push_back(Entry { std::move(listed.name), listed.type, link, std::move(lower) });
        }
        std::stable_sort(entries.begin(), entries.end(), [](Entry const& a, Entry const& b) {
            if (a.links_to_folder != b.links_to_folder)
                return b.links_to_folder;
            return a.lower_name < b.lower_name;
        });

        Frame frame;
        frame.path_length = m_path.size();
        std::optional<size_t> last_folder;
        for (auto& entry : entries) {
            if (entry.type != DT_DIR && may_be_image(entry.type) && probe_image_file_at(dir.fd(), entry.name.c_str())) {
                frame.items.push_back(Item { std::move(entry.name), true, {} });
                continue;
            }
            if (!m_recursive || (entry.name.front() == '.' && is_valid_utf8(entry.name)))
                continue;
            struct stat info;
            if (::fstatat(dir.fd(), entry.name.c_str(), &info, 0) != 0 || !S_ISDIR(info.st_mode))
                continue;
            last_folder = frame.items.size();
            frame.items.push_back(Item { std::move(entry.name), false, FolderId { info.st_dev, info.st_ino } });
        }
        if (last_folder) {
            frame.last_folder = *last_folder;
            frame.dir.emplace(std::move(dir));
        }
        m_stack.push_back(std::move(frame));
    }

    // Takes the next item of the innermost folder under way, or leaves that folder when none is left.
    void step()
    {
        Frame& frame = m_stack.back();
        if (frame.next == frame.items.size()) {
            m_stack.pop_back();
            return;
        }
        size_t const index = frame.next++;
        Item const& item = frame.items[index];
        m_path.resize(frame.path_length);
        auto path = join_path(m_path, item.name);
        if (item.image)
            return count(std::move(path));
        if (!m_visited.insert(item.folder).second)
            return;
        auto child = Directory::open_at(*frame.dir, item.name.c_str());
        // A deep tree must not hold a listing open for every folder above the one walked.
        if (index == frame.last_folder)
            frame.dir.reset();
        if (!child)
            return;
        m_path = std::move(path);
        enter(std::move(*child)); // may move `frame`
    }

    // An image is counted; it is kept while the limit allows and its path can be opened at all.
    void count(std::string path)
    {
        ++m_total_seen;
        if (path.size() >= PATH_MAX) {
            ++m_unlisted;
            return;
        }
        if (m_kept.size() < m_limit)
            m_kept.emplace_back(std::move(path));
        else
            m_cut_by_limit = true;
    }

    bool m_recursive;
    uint64_t m_limit;
    std::vector<fs::path> m_kept;
    uint64_t m_total_seen { 0 };
    uint64_t m_unlisted { 0 };
    bool m_cut_by_limit { false };
    std::unordered_set<FolderId, FolderIdHash> m_visited;
    std::vector<Frame> m_stack;
    // The path of the folder whose items are taken, and below it the path being entered.
    std::string m_path;
};

// The path below the scanned folder, lower-cased, with "/" as the only separator.
std::string relative_sort_text(fs::path const& path, std::string_view folder)
{
    std::string_view relative = path.native();
    if (path_starts_with(relative, folder)) {
        relative.remove_prefix(std::min(folder.size(), relative.size()));
        while (!relative.empty() && relative.front() == '/')
            relative.remove_prefix(1);
    }
    auto text = to_utf8_lossy(relative);
    for (auto& c : text) {
        if (c == '\\')
            c = '/';
    }
    return to_lower_unicode(text);
}

} // namespace

Json to_json(ImageFileEntry const& entry)
{
    return Json {
        { "path", entry.path },
        { "filename", entry.filename },
        { "file_size", entry.file_size },
        { "modified", entry.modified },
        { "modified_unix_nanos", entry.modified_unix_nanos },
        { "content_signature", entry.content_signature },
        { "is_symlink", entry.is_symlink },
        { "symlink_target_path", entry.symlink_target_path ? Json(*entry.symlink_target_path) : Json(nullptr) },
    };
}

Json to_json(FolderScanResult const& result)
{
    Json images = Json::array();
    for (auto const& entry : result.images)
        images.push_back(to_json(entry));
    return Json {
        { "images", std::move(images) },
        { "truncated", result.truncated },
        { "total_seen", result.total_seen },
        { "limit", result.limit },
        { "unlisted", result.unlisted },
    };
}

std::optional<ImageFileEntry> build_image_file_entry(fs::path const& path)
{
    auto const probe = probe_image_file(path);
    if (!probe)
        return std::nullopt;
    auto const name = path_file_name(path.native());
    if (!name)
        return std::nullopt;
    ImageFileEntry entry;
    entry.path = to_utf8_lossy(path.native());
    entry.filename = std::string(*name);
    entry.file_size = static_cast<uint64_t>(probe->metadata.st_size);
    entry.modified = format_time_label(probe->metadata.st_mtim);
    entry.modified_unix_nanos = unix_nanos_text(probe->metadata.st_mtim);
    entry.content_signature = build_file_signature(path, *probe);
    entry.is_symlink = probe->is_symlink;
    if (probe->symlink_target)
        entry.symlink_target_path = to_utf8_lossy(probe->symlink_target->native());
    return entry;
}

Result<std::vector<fs::path>> list_folder_images(fs::path const& folder)
{
    std::vector<fs::path> paths;
    struct stat info;
    auto dir = TRY(open_listed_folder(folder, info));
    if (!dir)
        return paths;
    dir->find([&](char const* name, unsigned char type) {
        if (may_be_image(type) && probe_image_file_at(dir->fd(), name))
            paths.emplace_back(join_path(folder.native(), name));
        return false;
    });
    sort_paths_natural(paths);
    return paths;
}

Result<std::vector<ImageFileEntry>> scan_folder(fs::path const& folder, SortMode mode)
{
    (void)start_security_scoped_access(folder);
    auto paths = TRY(list_folder_images(folder));
    // The listing is already in natural order; the other orders keep it among ties.
    if (mode != SortMode::Natural)
        sort_paths_by_mode(paths, mode);
    return build_entries(paths);
}

Result<FolderScanResult> scan_compare_folder(fs::path const& folder, std::string_view sort_mode, bool recursive, uint64_t limit)
{
    (void)start_security_scoped_access(folder);
    FolderScanResult result;
    result.limit = limit;
    struct stat info;
    auto dir = TRY(open_listed_folder(folder, info));
    if (!dir)
        return result;

    CompareWalk walk(recursive, limit);
    walk.walk_root(std::move(*dir), folder.native(), info);
    auto& kept = walk.kept();

    auto const mode = parse_sort_mode(sort_mode);
    if (mode == SortMode::Modified || mode == SortMode::Size) {
        sort_paths_by_mode(kept, mode);
    } else if (mode == SortMode::Name) {
        stable_sort_by_key(
            kept, [&](fs::path const& path) { return relative_sort_text(path, folder.native()); }, std::less<> {});
    } else {
        stable_sort_by_key(
            kept, [&](fs::path const& path) { return natural_name_key(relative_sort_text(path, folder.native())); }, std::less<> {});
    }
    result.total_seen = walk.total_seen();
    result.truncated = walk.cut_by_limit();
    result.unlisted = walk.unlisted();
    result.images = build_entries(kept);
    return result;
}

} // namespace lumvexa
