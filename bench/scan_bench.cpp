// Folder scanning beside find(1) doing the same walk with a stat of each file.
//
//   cmake --build build/release --target scan_bench && build/release/bench/scan_bench [work-folder]
//
// Builds a flat folder of 10,000 images and a tree of 100,000 entries (folders, images and other
// files) in the work folder (default: a new folder under /tmp, removed afterwards), then prints the
// best of several runs of each, with the page cache warm.

#include "commands/scanner/folder_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace lumvexa;

namespace {

constexpr int RUNS = 7;

void touch(fs::path const& path, std::string_view content)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// 10,000 images with camera-like names, mixed case and numbering.
void make_flat(fs::path const& folder)
{
    fs::create_directories(folder);
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, i % 3 ? "IMG_%d.jpg" : "photo %d.PNG", i);
        touch(folder / name, "image bytes");
    }
}

// 100,000 entries: 20 folders × 20 subfolders (420 folders) each holding 249 files, of which four
// in five are images and the rest other files.
uint64_t make_tree(fs::path const& root)
{
    uint64_t entries = 0;
    for (int a = 0; a < 20; ++a) {
        auto const top = root / ("dir" + std::to_string(a));
        fs::create_directories(top);
        ++entries;
        for (int b = 0; b < 20; ++b) {
            auto const folder = top / ("sub" + std::to_string(b));
            fs::create_directories(folder);
            ++entries;
            for (int i = 0; i < 249; ++i, ++entries)
                touch(folder / ((i % 5 ? "img" : "notes") + std::to_string(i) + (i % 5 ? ".jpg" : ".txt")), "bytes");
        }
    }
    return entries;
}

double best_ms(std::function<void()> const& run)
{
    double best = 1e300;
    for (int i = 0; i < RUNS; ++i) {
        auto const start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double, std::milli> const elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

void run_find(fs::path const& folder)
{
    std::string const command = "find '" + folder.string() + "' -type f -printf '%s %T@\\n' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "find failed\n");
        std::exit(1);
    }
}

// The cost of starting find with nothing to walk, taken off its figures.
double find_start_ms(fs::path const& work)
{
    auto const empty = work / "empty";
    fs::create_directories(empty);
    return best_ms([&] { run_find(empty); });
}

} // namespace

int main(int argc, char** argv)
{
    bool const own_folder = argc < 2;
    fs::path work;
    if (own_folder) {
        char pattern[] = "/tmp/lumvexa-scan-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            return 1;
        work = pattern;
    } else {
        work = argv[1];
    }
    // Access checks read the bookmark store of this data folder, not the user's.
    ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);

    auto const flat = work / "flat";
    auto const tree = work / "tree";
    uint64_t tree_entries = 420 + 400 * 249;
    if (!fs::exists(flat))
        make_flat(flat);
    if (!fs::exists(tree))
        tree_entries = make_tree(tree);
    run_find(flat);
    run_find(tree);

    double const spawn = find_start_ms(work);
    double const find_flat = best_ms([&] { run_find(flat); }) - spawn;
    double const find_tree = best_ms([&] { run_find(tree); }) - spawn;

    size_t listed = 0;
    double const list_flat = best_ms([&] { listed = list_folder_images(flat)->size(); });
    double const scan_flat = best_ms([&] {
        Json answer = Json::array();
        for (auto const& entry : scan_folder(flat, SortMode::Natural).value())
            answer.push_back(to_json(entry));
        listed = answer.size();
    });
    size_t text_size = 0;
    double const scan_flat_text = best_ms([&] {
        Json answer = Json::array();
        for (auto const& entry : scan_folder(flat, SortMode::Natural).value())
            answer.push_back(to_json(entry));
        text_size = answer.dump().size();
    });
    uint64_t seen = 0;
    double const walk_tree = best_ms([&] { seen = scan_compare_folder(tree, "natural", true, 0)->total_seen; });
    double const compare_tree = best_ms([&] { seen = to_json(scan_compare_folder(tree, "natural", true, DEFAULT_COMPARE_SCAN_LIMIT).value())["total_seen"].get<uint64_t>(); });

    std::printf("best of %d runs, page cache warm; find's start-up (%.2f ms) taken off its figures\n\n", RUNS, spawn);
    std::printf("flat folder, %zu images\n", listed);
    std::printf("  find -type f -printf '%%s %%T@'        %8.2f ms\n", find_flat);
    std::printf("  list_folder_images (walk + probe)     %8.2f ms   %.2fx find\n", list_flat, list_flat / find_flat);
    std::printf("  scan_folder, answer as JSON           %8.2f ms   goal <= 300 ms\n", scan_flat);
    std::printf("  scan_folder, answer as text (%zu KB) %8.2f ms\n\n", text_size / 1024, scan_flat_text);
    std::printf("tree, %llu entries, %llu images\n", static_cast<unsigned long long>(tree_entries), static_cast<unsigned long long>(seen));
    std::printf("  find -type f -printf '%%s %%T@'        %8.2f ms\n", find_tree);
    std::printf("  scan_compare_folder walk (limit 0)    %8.2f ms   %.2fx find (goal <= 1.5x)\n", walk_tree, walk_tree / find_tree);
    std::printf("  scan_compare_folder, limit 5000, JSON %8.2f ms\n", compare_tree);

    if (own_folder)
        fs::remove_all(work);
    return 0;
}
