// Thumbnails per second and peak memory beside in-process libvips, vipsthumbnail and ImageMagick,
// one thread and all cores, on 50 JPEGs and 10 PNGs of 4000 × 3000; then the cache-hit latency.
//
//   build/release/bench/thumbnail_bench [--smoke] [work-folder]
//
// --smoke: two JPEGs and a PNG of 640 × 480 and a few cache hits; a tool that is not installed is
// skipped.
//
// Every contender runs as its own process (ours and in-process libvips by re-running this program),
// so start-up and peak memory are measured alike. Goals: at least 2× ImageMagick's best, within
// 1.2× of in-process libvips, a cache hit under 1 ms.

#include "bench_support.h"

#include "command_interface/app.h"
#include "core/thread_pool.h"
#include "shell/dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

using namespace lumvexa;
namespace fs = std::filesystem;

namespace {

// Calls the command's body in this process, so the child runs and the cache-hit loop measure the
// same code. The size, 144, matches the box that vips_thumbnail_only() and the tools' command
// lines ask for.
Result<Json> thumbnail_path(App& app, std::string const& file)
{
    Json const arguments { { "path", file }, { "size", 144 } };
    Args const args("get_thumbnail_path", arguments);
    return find_command("get_thumbnail_path")->body(CommandCall { app, "main", args });
}

// libvips alone: shrink-on-load thumbnail, centre crop, JPEG at 85 in memory.
bool vips_thumbnail_only(std::string const& file)
{
    VipsImage* thumbnail = nullptr;
    // The picture is scaled to cover the 144 × 144 box, then cropped: 4000 × 3000 becomes 192 ×
    // 144 and loses 24 pixels on the left and on the right.
    if (vips_thumbnail(file.c_str(), &thumbnail, 144, "height", 144, "crop", VIPS_INTERESTING_CENTRE, nullptr) != 0)
        return false;
    void* buffer = nullptr;
    size_t size = 0;
    int const result = vips_jpegsave_buffer(thumbnail, &buffer, &size, "Q", 85, nullptr);
    // The save has already run the pipeline, so the image is released whether it worked or not.
    // After a failed save `buffer` may still be null, which g_free() accepts.
    g_object_unref(thumbnail);
    g_free(buffer);
    return result == 0;
}

// The child process: thumbnails every file with `threads` workers, ours or libvips alone.
int run_child(std::string const& mode, size_t threads, std::vector<std::string> const& files)
{
    image_core::ensure_vips();
    App app;
    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // The atomic `next++` gives each index to one worker, so a quick worker takes more
            // files instead of waiting. A worker ends when it draws an index past the last file.
            for (size_t i; (i = next++) < files.size();) {
                bool const ok = mode == "ours" ? bool(thumbnail_path(app, files[i])) : vips_thumbnail_only(files[i]);
                if (!ok)
                    failed = true;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    // bench::run_program() accepts exit status 1, so a failed thumbnail has to give 2 to stop the
    // benchmark.
    return failed ? 2 : 0;
}

// Quotes each path for the shell and puts a space before it, so the result can be appended
// straight to a command: `a` and `b` give ` 'a' 'b'`.
std::string join(std::vector<std::string> const& files)
{
    std::string text;
    for (auto const& file : files)
        text += " '" + file + "'";
    return text;
}

struct Row {
    std::string name;
    std::optional<bench::Run> run;
};

// Rows in the order measure() makes them: ours 1/all, libvips 1/all, vipsthumbnail 1/all, ImageMagick
// 1/all; a tool that is not installed has no run.
void print_set(char const* title, size_t count, std::vector<Row> const& rows)
{
    std::printf("\n%s (%zu files)\n%-34s %10s %10s\n", title, count, "", "thumbs/s", "peak MB");
    std::vector<double> rate;
    for (auto const& row : rows) {
        // A tool without a run gets rate 0, which keeps the indexes below in step with the rows
        // and makes ratio() leave its line out. With a run, 50 files in 2.5 s give 20 thumbs/s.
        rate.push_back(row.run ? count / row.run->seconds : 0);
        if (row.run)
            std::printf("%-34s %10.1f %10.1f\n", row.name.c_str(), rate.back(), row.run->peak_mb);
        else
            std::printf("%-34s %10s\n", row.name.c_str(), "not installed");
    }
    auto const ratio = [](char const* name, double ours, double theirs, char const* goal) {
        if (theirs > 0)
            std::printf("%-36s %.2fx%s\n", name, ours / theirs, goal);
    };
    double const ours_best = std::max(rate[0], rate[1]);
    ratio("ours best / ImageMagick best:", ours_best, std::max(rate[6], rate[7]), " (goal >= 2)");
    // 0.83 is 1 / 1.2, the "within 1.2×" goal turned into a ratio of rates.
    ratio("ours / libvips in-process, 1 thread:", rate[0], rate[2], " (goal >= 0.83)");
    ratio("ours / libvips in-process, all:", rate[1], rate[3], " (goal >= 0.83)");
    ratio("ours best / vipsthumbnail best:", ours_best, std::max(rate[4], rate[5]), "");
}

std::vector<Row> measure(fs::path const& self, fs::path const& work, std::vector<std::string> const& files)
{
    // hardware_concurrency() may return 0 when the count is unknown; a child with no workers would
    // handle no file and still report success.
    size_t const cores = std::max(1u, std::thread::hardware_concurrency());
    std::string const all = std::to_string(cores);
    // Builds the `--child mode threads files...` command line that main() checks for first.
    auto const child = [&](char const* mode, std::string const& threads) {
        fs::remove_all(work / "cache");
        std::vector<std::string> arguments { self.string(), "--child", mode, threads };
        arguments.insert(arguments.end(), files.begin(), files.end());
        return bench::run_program(arguments);
    };
    fs::create_directories(work / "out");
    std::string const list = join(files);
    // xargs starts one process per file, at most `all` at a time, and adds the path as the last
    // word of the command appended here.
    std::string const xargs = "printf '%s\\n'" + list + " | xargs -P " + all + " -n 1 ";
    // `sh -c` puts the first word after its script in `$0`, here the image path. The 288 hint is
    // twice the target, so the JPEG decoder can load a reduced picture; `^` fills the box and
    // -extent crops it.
    std::string const magick = "/usr/bin/convert -define jpeg:size=288x288 \"$0\" -thumbnail 144x144^ -gravity center -extent 144x144 -quality 85 "
        + (work / "out").string() + "/im.jpg";
    std::string const vipsthumbnail = "vipsthumbnail -s 144x144 -c -o " + (work / "out").string() + "/%s.jpg[Q=85]";

    std::vector<Row> rows;
    ::setenv("VIPS_CONCURRENCY", "1", 1);
    ::setenv("OMP_NUM_THREADS", "1", 1);
    // Children inherit the environment, so the variables set between the rows decide how many
    // threads each contender may use inside a process. The order of these statements therefore
    // matters, as does the order of the rows, which print_set() reads by index.
    rows.push_back({ "lumvexa, 1 thread", child("ours", "1") });
    // The lambda lifts the limit just before its child starts; it is set again before the next
    // single-thread row.
    rows.push_back({ "lumvexa, all cores", [&] { ::unsetenv("VIPS_CONCURRENCY"); return child("ours", all); }() });
    ::setenv("VIPS_CONCURRENCY", "1", 1);
    rows.push_back({ "libvips in-process, 1 thread", child("vips", "1") });
    rows.push_back({ "libvips in-process, all cores", [&] { ::unsetenv("VIPS_CONCURRENCY"); return child("vips", all); }() });
    ::setenv("VIPS_CONCURRENCY", "1", 1);
    // A run of a reference tool through the shell; none when `program` is not installed.
    auto const tool = [](char const* program, std::string const& command) -> std::optional<bench::Run> {
        if (!bench::installed(program))
            return std::nullopt;
        return bench::run_shell(command);
    };
    rows.push_back({ "vipsthumbnail, 1 process", tool("vipsthumbnail", vipsthumbnail + list) });
    ::unsetenv("VIPS_CONCURRENCY");
    rows.push_back({ "vipsthumbnail, all cores", tool("vipsthumbnail", xargs + vipsthumbnail) });
    // Files are converted one after another, and `exit 2` makes a failed conversion stop the
    // benchmark, since status 1 would pass.
    rows.push_back({ "ImageMagick, 1 thread", tool("/usr/bin/convert", "for f in" + list + "; do sh -c '" + magick + "' \"$f\" || exit 2; done") });
    ::unsetenv("OMP_NUM_THREADS");
    rows.push_back({ "ImageMagick, all cores", tool("/usr/bin/convert", xargs + "sh -c '" + magick + "'") });
    return rows;
}

void cache_hit_latency(fs::path const& work, std::string const& file, int hits)
{
    ::setenv("LUMVEXA_CACHE_DIR", (work / "cache").c_str(), 1);
    image_core::ensure_vips();
    App app;
    // This first call puts the thumbnail in place, so the timed calls below measure repeats.
    if (!thumbnail_path(app, file)) {
        std::fprintf(stderr, "thumbnail failed\n");
        std::exit(1);
    }
    std::vector<double> samples;
    for (int i = 0; i < hits; ++i) {
        auto const start = std::chrono::steady_clock::now();
        static_cast<void>(thumbnail_path(app, file));
        samples.push_back(bench::seconds_since(start) * 1e6);
    }
    std::sort(samples.begin(), samples.end());
    // With 2000 samples these are the sorted entries 1000 and 1980, with 10 they are 5 and 9;
    // `hits` must be at least 1.
    std::printf("\ncache hit: median %.1f µs, p99 %.1f µs (goal < 1000 µs)\n", samples[hits / 2], samples[hits * 99 / 100]);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before Options, which would take `--child` for a work folder and create it.
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        ::setenv("LUMVEXA_CACHE_DIR", (fs::temp_directory_path() / ("lumvexa-bench-cache-" + std::to_string(::getpid()))).c_str(), 1);
        int const status = run_child(argv[2], std::stoul(argv[3]), std::vector<std::string>(argv + 4, argv + argc));
        // The App ended with run_child(), so its cache folder can go. The process ID in the name
        // gives each child a folder of its own, and the removal counts in the child's measured
        // time.
        fs::remove_all(::getenv("LUMVEXA_CACHE_DIR"));
        return status;
    }
    bench::Options const options(argc, argv, "lumvexa-thumbnail-bench");
    fs::path const& work = options.work;
    int const width = options.smoke ? 640 : 4000;
    int const height = options.smoke ? 480 : 3000;
    int const jpeg_count = options.smoke ? 2 : 50;
    int const png_count = options.smoke ? 1 : 10;
    // Resolved here because the children are started through /usr/bin/time, where /proc/self/exe
    // would name that program instead.
    fs::path const self = fs::canonical("/proc/self/exe");

    std::string const size = std::to_string(width) + " x " + std::to_string(height);
    std::printf("making %d JPEGs and %d PNGs of %s in %s ...\n", jpeg_count, png_count, size.c_str(), work.c_str());
    auto const picture = bench::photo(width, height, 1);
    // libvips reads the brackets as save options, so the file is named photo.jpg.
    bench::save(picture.get(), work / "photo.jpg[Q=90]");
    bench::save(picture.get(), work / "photo.png");
    std::vector<std::string> jpegs, pngs;
    for (int i = 0; i < jpeg_count; ++i) {
        jpegs.push_back((work / ("j" + std::to_string(i) + ".jpg")).string());
        // One encoded picture serves every path. Overwriting lets a work folder given on the
        // command line be used again.
        fs::copy_file(work / "photo.jpg", jpegs.back(), fs::copy_options::overwrite_existing);
    }
    for (int i = 0; i < png_count; ++i) {
        pngs.push_back((work / ("p" + std::to_string(i) + ".png")).string());
        fs::copy_file(work / "photo.png", pngs.back(), fs::copy_options::overwrite_existing);
    }
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    print_set(("JPEG " + size).c_str(), jpegs.size(), measure(self, work, jpegs));
    print_set(("PNG " + size).c_str(), pngs.size(), measure(self, work, pngs));
    cache_hit_latency(work, jpegs.front(), options.smoke ? 10 : 2000);
    return 0;
}
