#pragma once

// The four orders of image lists. Every order is stable and reads each path's key once per sort,
// so a file that changes meanwhile cannot make the order inconsistent. Caller's thread; the
// modified and size orders ask the file system.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

namespace fs = std::filesystem;

enum class SortMode {
    Natural,
    Name,
    Modified,
    Size,
};

// Exactly "name", "modified" or "size" select that order; any other text selects natural.
[[nodiscard]] SortMode parse_sort_mode(std::string_view text);

// The natural key of a text: maximal runs of ASCII digits become their value written with 20 digits
// (0 when it does not fit in 64 bits), other runs stay as they are. Each element is followed by a
// NUL byte, so comparing two keys as byte strings compares them element by element, a shorter
// element or key first.
[[nodiscard]] std::string natural_name_key(std::string_view text);

// Name: file names by bytes; natural: natural keys of the file names; modified: newest first, no
// time last; size: largest first, unreadable as 0. Paths without a usable (UTF-8) name sort first in
// the name and natural orders.
void sort_paths_by_mode(std::vector<fs::path>& paths, SortMode);
void sort_paths_natural(std::vector<fs::path>& paths);

// Stable sort of `paths` by `key_of(path)`, computed once per path, ordered by `less`. Keys must own
// their data: the paths move while sorting.
template<typename KeyOf, typename Less>
void stable_sort_by_key(std::vector<fs::path>& paths, KeyOf key_of, Less less)
{
    if (paths.size() < 2)
        return;
    using Key = decltype(key_of(paths.front()));
    struct Item {
        Key key;
        fs::path path;
    };
    std::vector<Item> items;
    items.reserve(paths.size());
    for (auto& path : paths) {
        auto key = key_of(path);
        items.push_back(Item { std::move(key), std::move(path) });
    }
    std::stable_sort(items.begin(), items.end(), [&](Item const& a, Item const& b) { return less(a.key, b.key); });
    for (size_t i = 0; i < items.size(); ++i)
        paths[i] = std::move(items[i].path);
}

} // namespace lumvexa
