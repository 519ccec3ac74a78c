// The compare pipeline on pairs of 4000 × 3000 JPEGs and PNGs: cold time with its stage times, a
// metrics-file hit and a normalized-cache hit, beside ImageMagick `compare -metric RMSE` and
// GraphicsMagick `gm compare -metric rmse` on the same pair.
//
//   build/release/bench/compare_bench [--smoke] [work-folder]
//
// --smoke: one run of each on 640 × 480 pairs; a tool that is not installed is skipped.
//
// Goals: cold JPEG pair <= 200 ms with two or more cores, metrics hit <= 5 ms, normalized hit
// <= 3 ms, at least 3× faster than the fastest tool.

#include "bench_support.h"

#include "commands/compare_pipeline/compare_job.h"

#include <algorithm>
#include <thread>

using namespace lumvexa;
namespace fs = std::filesystem;

namespace {

// How many times each figure is measured.
struct Runs {
    int cold;
    int hits;
    int tools;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

PreparedComparePair compare(CompareEngine& engine, fs::path const& a, fs::path const& b, uint64_t job)
{
    auto answer = run_compare_job(engine, a, b, job);
    if (!answer) {
        std::fprintf(stderr, "compare failed: %s\n", answer.error().c_str());
        std::exit(1);
    }
    return answer.release_value();
}

void measure(std::string const& title, Runs const& runs, fs::path const& work, fs::path const& a, fs::path const& b)
{
    fs::path const metrics = work / "cache" / "compare";
    uint64_t job = 1;

    // Cold: a new engine (empty memory caches) and no metrics files; the page cache is warm.
    double best = 1e9;
    CompareProfile best_profile;
    std::shared_ptr<CompareEngine> engine;
    for (int i = 0; i < runs.cold; ++i) {
        engine = make_compare_engine();
        fs::remove_all(metrics);
        auto const start = std::chrono::steady_clock::now();
        auto const answer = compare(*engine, a, b, job++);
        double const ms = bench::seconds_since(start) * 1000;
        if (ms < best) {
            best = ms;
            best_profile = answer.profile;
        }
    }

    std::vector<double> metrics_hits, normalized_hits;
    for (int i = 0; i < runs.hits; ++i) {
        auto const start = std::chrono::steady_clock::now();
        auto const answer = compare(*engine, a, b, job++);
        metrics_hits.push_back(bench::seconds_since(start) * 1000);
        if (!answer.profile.metrics_cache_hit)
            std::exit(1);
    }
    for (int i = 0; i < runs.hits; ++i) {
        fs::remove_all(metrics);
        auto const start = std::chrono::steady_clock::now();
        auto const answer = compare(*engine, a, b, job++);
        normalized_hits.push_back(bench::seconds_since(start) * 1000);
        if (!answer.profile.normalized_cache_hit)
            std::exit(1);
    }

    // The fastest run of a tool in ms; 0 when it is not installed.
    auto const tool = [&](std::vector<std::string> const& arguments) {
        if (!bench::installed(arguments.front()))
            return 0.0;
        double fastest = 1e9;
        for (int i = 0; i < runs.tools; ++i)
            fastest = std::min(fastest, bench::run_program(arguments).seconds * 1000);
        return fastest;
    };
    double const magick = tool({ "/usr/bin/compare", "-metric", "RMSE", a.string(), b.string(), "null:" });
    double const graphics = tool({ "gm", "compare", "-metric", "rmse", a.string(), b.string() });

    std::printf("\n%s\n", title.c_str());
    std::printf("lumvexa cold:                 %8.1f ms (decode %llu, normalize %llu, rms %llu, total %llu)\n", best,
        static_cast<unsigned long long>(best_profile.decode_ms), static_cast<unsigned long long>(best_profile.normalize_ms),
        static_cast<unsigned long long>(best_profile.rms_ms), static_cast<unsigned long long>(best_profile.total_ms));
    std::printf("lumvexa metrics hit (median): %8.3f ms (goal <= 5)\n", median(metrics_hits));
    std::printf("lumvexa normalized hit:       %8.3f ms (goal <= 3)\n", median(normalized_hits));
    for (auto const& [name, ms] : { std::pair { "ImageMagick compare:   ", magick }, std::pair { "GraphicsMagick compare:", graphics } }) {
        if (ms > 0)
            std::printf("%s       %8.1f ms\n", name, ms);
        else
            std::printf("%s       not installed\n", name);
    }
    double const fastest = magick > 0 && graphics > 0 ? std::min(magick, graphics) : std::max(magick, graphics);
    if (fastest > 0)
        std::printf("fastest tool / lumvexa cold:  %8.2fx (goal >= 3)\n", fastest / best);
}

} // namespace

int main(int argc, char** argv)
{
    bench::Options const options(argc, argv, "lumvexa-compare-bench");
    fs::path const& work = options.work;
    int const width = options.smoke ? 640 : 4000;
    int const height = options.smoke ? 480 : 3000;
    Runs const runs = options.smoke ? Runs { 1, 1, 1 } : Runs { 5, 30, 3 };
    ::setenv("LUMVEXA_CACHE_DIR", (work / "cache").c_str(), 1);
    std::printf("making two pairs of %d x %d images in %s ...\ncores: %u\n", width, height, work.c_str(), std::thread::hardware_concurrency());
    auto const a = bench::photo(width, height, 1);
    auto const b = bench::photo(width, height, 2);
    bench::save(a.get(), work / "a.jpg[Q=90]");
    bench::save(b.get(), work / "b.jpg[Q=90]");
    bench::save(a.get(), work / "a.png");
    bench::save(b.get(), work / "b.png");
    std::string const size = std::to_string(width) + " x " + std::to_string(height);
    measure("JPEG pair " + size, runs, work, work / "a.jpg", work / "b.jpg");
    measure("PNG pair " + size, runs, work, work / "a.png", work / "b.png");
    return 0;
}
