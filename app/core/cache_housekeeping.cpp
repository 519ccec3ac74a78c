/*
 * Keeps the cache folder small by deleting files that are too old, left over from unfinished work,
 * or beyond a total size. Every removal that starts from the app's cache folder first resolves it
 * and checks that it is neither the root nor the home folder nor above it; without that approval
 * nothing is deleted. Housekeeping then works through fixed subfolders: by age, by temporary name,
 * by total size, and at last whole subfolders. The functions that take a folder directly make no
 * such check, so their callers must choose it with care.
 */
#include "core/cache_housekeeping.h"

#include "core/file_tree.h"
#include "core/files.h"
#include "core/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <unistd.h>

namespace lumvexa {

namespace {

FileTime modification_time(struct stat const& info)
{
    return FileTime { static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<uint32_t>(info.st_mtim.tv_nsec) };
}

__int128 nanoseconds_of(FileTime time)
{
    // The product is formed in 128 bits, since 64 bits of nanoseconds cover only about 292 years
    // and a file may carry any time stamp.
    return static_cast<__int128>(time.seconds) * 1'000'000'000 + time.nanoseconds;
}

// The text after the last dot of `name`; none when the only dot is its first character.
std::string_view extension_of(std::string_view name)
{
    auto const dot = name.rfind('.');
    // A name such as ".lock" is thus a hidden file without an extension and is not taken for a
    // stale one.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

bool is_stale_name(std::string_view name)
{
    auto const extension = extension_of(name);
    return extension == "partial" || extension == "lock" || extension == "tmp";
}

std::optional<fs::path> resolved(fs::path const& path)
{
    // With a null buffer realpath allocates the result, which the deleter frees. It fails for a
    // path that does not exist.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return fs::path(real.get());
}

bool is_same_or_ancestor(fs::path const& folder, fs::path const& of)
{
    // Compares whole path components, so "/home/u" is above "/home/u/x" but not above
    // "/home/user".
    auto const [end, _] = std::mismatch(folder.begin(), folder.end(), of.begin(), of.end());
    return end == folder.end();
}

} // namespace

FileTime wall_clock_now()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return FileTime { static_cast<int64_t>(now.tv_sec), static_cast<uint32_t>(now.tv_nsec) };
}

void prune_cache_dir(fs::path const& folder, int64_t max_age_seconds, FileTime now)
{
    auto const max_age = static_cast<__int128>(max_age_seconds) * 1'000'000'000;
    walk_files(folder, [&](fs::path const& path, struct stat const& info) {
        // A modification time in the future counts as age 0, so a clock set back does not get the
        // file removed.
        auto const age = std::max<__int128>(nanoseconds_of(now) - nanoseconds_of(modification_time(info)), 0);
        // A file exactly at the maximum age is kept.
        if (age > max_age)
            ::unlink(path.c_str());
    });
}

void remove_stale_temp_files(fs::path const& folder)
{
    walk_files(folder, [](fs::path const& path, struct stat const&) {
        // A copy is taken here: filename() returns a temporary, and a reference into it would
        // dangle.
        auto const name = path.filename().native();
        if (is_stale_name(name) && is_valid_utf8(extension_of(name)))
            ::unlink(path.c_str());
    });
}

void collect_cache_files(fs::path const& folder, std::vector<CacheFileEntry>& entries)
{
    walk_files(folder, [&](fs::path const& path, struct stat const& info) {
        entries.push_back(CacheFileEntry { path, static_cast<uint64_t>(info.st_size), modification_time(info) });
    });
}

// The limit holds for all folders together, and the oldest files go first whichever folder they
// are in. With sizes 50, 30 and 40 from oldest to newest and a limit of 100, the total of 120
// falls to 70 after the first removal, and the rest stay.
void enforce_cache_size_limit(std::span<fs::path const> folders, uint64_t limit)
{
    std::vector<CacheFileEntry> entries;
    for (auto const& folder : folders)
        collect_cache_files(folder, entries);
    uint64_t total = 0;
    for (auto const& entry : entries)
        total += entry.size;
    if (total <= limit)
        return;
    std::stable_sort(entries.begin(), entries.end(), [](auto const& a, auto const& b) { return a.modified < b.modified; });
    for (auto const& entry : entries) {
        if (total <= limit)
            break;
        // Only a removal that worked lowers the total, so a file that cannot be deleted makes the
        // loop go on to newer ones.
        if (::unlink(entry.path.c_str()) == 0)
            total -= std::min(total, entry.size);
    }
}

bool is_disposable_cache_root(fs::path const& cache_root)
{
    if (cache_root.empty() || cache_root == cache_root.root_path())
        return false;
    if (auto home = home_folder()) {
        // Home is compared as written and again resolved. If "/home/u" is a link to "/data/u", a
        // resolved cache root of "/data/u" matches only the second form. A folder below home
        // passes both.
        if (is_same_or_ancestor(cache_root, home->lexically_normal()))
            return false;
        if (auto real_home = resolved(*home); real_home && is_same_or_ancestor(cache_root, *real_home))
            return false;
    }
    return true;
}

std::optional<fs::path> disposable_cache_root()
{
    // A cache folder that does not exist yet cannot be resolved, so callers quietly do nothing.
    auto const root = resolved(app_cache_dir());
    if (!root)
        return std::nullopt;
    if (!is_disposable_cache_root(*root)) {
        std::fprintf(stderr, "cache: the cache folder %s is / or the home folder or above it; nothing removed\n", root->c_str());
        return std::nullopt;
    }
    return root;
}

// The names must be relative and not empty: joining an absolute path replaces the root, and an
// empty name gives the root itself.
void remove_cache_subfolders(std::span<std::string_view const> names)
{
    if (auto const root = disposable_cache_root()) {
        for (auto const name : names)
            remove_tree(*root / name);
    }
}

void run_cache_housekeeping()
{
    auto const root = disposable_cache_root();
    if (!root)
        return;
    // One time for all three folders, so each age is measured from the same moment.
    FileTime const now = wall_clock_now();
    prune_cache_dir(*root / "thumbs", THUMBS_MAX_AGE_SECONDS, now);
    prune_cache_dir(*root / "compare", COMPARE_MAX_AGE_SECONDS, now);
    prune_cache_dir(*root / "previews", PREVIEWS_MAX_AGE_SECONDS, now);

    std::vector<fs::path> subfolders;
    for (auto const name : CACHE_SUBFOLDERS)
        subfolders.push_back(*root / name);
    // Leftovers go before the size is added up; otherwise they would count towards the limit and
    // push out useful files.
    for (auto const& folder : subfolders)
        remove_stale_temp_files(folder);
    enforce_cache_size_limit(subfolders);

    for (auto const name : ONE_RUN_SUBFOLDERS)
        remove_tree(*root / name);
}

} // namespace lumvexa
