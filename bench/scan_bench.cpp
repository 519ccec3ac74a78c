// Folder scanning beside find(1) doing the same walk with a stat of each file.
//
//   build/release/bench/scan_bench [--smoke] [work-folder]
//
// Builds a flat folder of 10,000 images and a tree of 100,000 entries (folders, images and other
// files) in the work folder (default: a new folder under /tmp, removed afterwards), then prints the
// best of several runs of each, with the page cache warm. --smoke: 100 images, a tree of 120
// entries, one run of each.

#include "bench_support.h"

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

// How many times each figure is measured (the best is shown), and the sizes of the folders.
struct Shape {
    int runs;
    int flat_images;
    int tree_folders; // folders at the top, each holding as many subfolders
    int subfolder_files;
};

void touch(fs::path const& path, std::string_view content)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// Images with camera-like names, mixed case and numbering.
void make_flat(fs::path const& folder, int images)
{
    fs::create_directories(folder);
    for (int i = 0; i < images; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, i % 3 ? "IMG_%d.jpg" : "photo %d.PNG", i);
        touch(folder / name, "image bytes");
    }
}

// Folders of subfolders (20 × 20 of 249 files: 100,000 entries), of which four in five files are
// images and the rest other files.
uint64_t make_tree(fs::path const& root, Shape const& shape)
{
    uint64_t entries = 0;
    for (int a = 0; a < shape.tree_folders; ++a) {
        auto const top = root / ("dir" + std::to_string(a));
        fs::create_directories(top);
        ++entries;
        for (int b = 0; b < shape.tree_folders; ++b) {
            auto const folder = top / ("sub" + std::to_string(b));
            fs::create_directories(folder);
            ++entries;
            for (int i = 0; i < shape.subfolder_files; ++i, ++entries)
                touch(folder / ((i % 5 ? "img" : "notes") + std::to_string(i) + (i % 5 ? ".jpg" : ".txt")), "bytes");
        }
    }
    return entries;
}

double best_ms(int runs, std::function<void()> const& run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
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
double find_start_ms(int runs, fs::path const& work)
{
    auto const empty = work / "empty";
    fs::create_directories(empty);
    return best_ms(runs, [&] { run_find(empty); });
}

} // namespace

int main(int argc, char** argv)
{
    bench::Options const options(argc, argv, "lumvexa-scan-bench");
    fs::path const& work = options.work;
    Shape const shape = options.smoke ? Shape { 1, 100, 2, 25 } : Shape { 7, 10000, 20, 249 };
    int const runs = shape.runs;
    // Access checks read the bookmark store of this data folder, not the user's.
    ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);

    auto const flat = work / "flat";
    auto const tree = work / "tree";
    uint64_t tree_entries = shape.tree_folders * (1 + shape.tree_folders * (1 + shape.subfolder_files));
    if (!fs::exists(flat))
        make_flat(flat, shape.flat_images);
    if (!fs::exists(tree))
        tree_entries = make_tree(tree, shape);
    run_find(flat);
    run_find(tree);

    double const spawn = find_start_ms(runs, work);
    double const find_flat = best_ms(runs, [&] { run_find(flat); }) - spawn;
    double const find_tree = best_ms(runs, [&] { run_find(tree); }) - spawn;

    size_t listed = 0;
    double const list_flat = best_ms(runs, [&] { listed = list_folder_images(flat)->size(); });
    double const scan_flat = best_ms(runs, [&] {
        Json answer = Json::array();
        auto const scanned = scan_folder(flat, SortMode::Natural); // kept: the loop reads into it
        for (auto const& entry : scanned.value())
            answer.push_back(to_json(entry));
        listed = answer.size();
    });
    size_t text_size = 0;
    double const scan_flat_text = best_ms(runs, [&] {
        Json answer = Json::array();
        auto const scanned = scan_folder(flat, SortMode::Natural); // kept: the loop reads into it
        for (auto const& entry : scanned.value())
            answer.push_back(to_json(entry));
        text_size = answer.dump().size();
    });
    uint64_t seen = 0;
    double const walk_tree = best_ms(runs, [&] { seen = scan_compare_folder(tree, "natural", true, 0)->total_seen; });
    double const compare_tree = best_ms(runs, [&] { seen = to_json(scan_compare_folder(tree, "natural", true, DEFAULT_COMPARE_SCAN_LIMIT).value())["total_seen"].get<uint64_t>(); });

    std::printf("best of %d runs, page cache warm; find's start-up (%.2f ms) taken off its figures\n\n", runs, spawn);
    std::printf("flat folder, %zu images\n", listed);
    std::printf("  find -type f -printf '%%s %%T@'        %8.2f ms\n", find_flat);
    std::printf("  list_folder_images (walk + probe)     %8.2f ms   %.2fx find\n", list_flat, list_flat / find_flat);
    std::printf("  scan_folder, answer as JSON           %8.2f ms   goal <= 300 ms\n", scan_flat);
    std::printf("  scan_folder, answer as text (%zu KB) %8.2f ms\n\n", text_size / 1024, scan_flat_text);
    std::printf("tree, %llu entries, %llu images\n", static_cast<unsigned long long>(tree_entries), static_cast<unsigned long long>(seen));
    std::printf("  find -type f -printf '%%s %%T@'        %8.2f ms\n", find_tree);
    std::printf("  scan_compare_folder walk (limit 0)    %8.2f ms   %.2fx find (goal <= 1.5x)\n", walk_tree, walk_tree / find_tree);
    std::printf("  scan_compare_folder, limit 5000, JSON %8.2f ms\n", compare_tree);

    return 0;
}
