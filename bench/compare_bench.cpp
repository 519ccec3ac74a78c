// The compare pipeline on pairs of 4000 × 3000 JPEGs and PNGs: cold time with its stage times, a
// metrics-file hit and a normalized-cache hit, beside ImageMagick `compare -metric RMSE` and
// GraphicsMagick `gm compare -metric rmse` on the same pair.
//
//   cmake --build build/release --target compare_bench && build/release/bench/compare_bench [work-folder]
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

constexpr int COLD_RUNS = 5;
constexpr int HIT_RUNS = 30;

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

void measure(char const* title, fs::path const& work, fs::path const& a, fs::path const& b)
{
    fs::path const metrics = work / "cache" / "compare";
    uint64_t job = 1;

    // Cold: a new engine (empty memory caches) and no metrics files; the page cache is warm.
    double best = 1e9;
    CompareProfile best_profile;
    std::shared_ptr<CompareEngine> engine;
    for (int i = 0; i < COLD_RUNS; ++i) {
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
    for (int i = 0; i < HIT_RUNS; ++i) {
        auto const start = std::chrono::steady_clock::now();
        auto const answer = compare(*engine, a, b, job++);
        metrics_hits.push_back(bench::seconds_since(start) * 1000);
        if (!answer.profile.metrics_cache_hit)
            std::exit(1);
    }
    for (int i = 0; i < HIT_RUNS; ++i) {
        fs::remove_all(metrics);
        auto const start = std::chrono::steady_clock::now();
        auto const answer = compare(*engine, a, b, job++);
        normalized_hits.push_back(bench::seconds_since(start) * 1000);
        if (!answer.profile.normalized_cache_hit)
            std::exit(1);
    }

    auto const tool = [&](std::vector<std::string> const& arguments) {
        double fastest = 1e9;
        for (int i = 0; i < 3; ++i)
            fastest = std::min(fastest, bench::run_program(arguments).seconds * 1000);
        return fastest;
    };
    double const magick = tool({ "/usr/bin/compare", "-metric", "RMSE", a.string(), b.string(), "null:" });
    double const graphics = tool({ "gm", "compare", "-metric", "rmse", a.string(), b.string() });

    std::printf("\n%s\n", title);
    std::printf("lumvexa cold:                 %8.1f ms (decode %llu, normalize %llu, rms %llu, total %llu)\n", best,
        static_cast<unsigned long long>(best_profile.decode_ms), static_cast<unsigned long long>(best_profile.normalize_ms),
        static_cast<unsigned long long>(best_profile.rms_ms), static_cast<unsigned long long>(best_profile.total_ms));
    std::printf("lumvexa metrics hit (median): %8.3f ms (goal <= 5)\n", median(metrics_hits));
    std::printf("lumvexa normalized hit:       %8.3f ms (goal <= 3)\n", median(normalized_hits));
    std::printf("ImageMagick compare:          %8.1f ms\n", magick);
    std::printf("GraphicsMagick compare:       %8.1f ms\n", graphics);
    std::printf("fastest tool / lumvexa cold:  %8.2fx (goal >= 3)\n", std::min(magick, graphics) / best);
}

} // namespace

int main(int argc, char** argv)
{
    fs::path work;
    bool const own_work = argc < 2;
    if (own_work) {
        std::string pattern = (fs::temp_directory_path() / "lumvexa-compare-bench-XXXXXX").string();
        work = ::mkdtemp(pattern.data());
    } else {
        work = argv[1];
        fs::create_directories(work);
    }
    ::setenv("LUMVEXA_CACHE_DIR", (work / "cache").c_str(), 1);
    std::printf("making two pairs of 4000 x 3000 images in %s ...\ncores: %u\n", work.c_str(), std::thread::hardware_concurrency());
    auto const a = bench::photo(4000, 3000, 1);
    auto const b = bench::photo(4000, 3000, 2);
    bench::save(a.get(), work / "a.jpg[Q=90]");
    bench::save(b.get(), work / "b.jpg[Q=90]");
    bench::save(a.get(), work / "a.png");
    bench::save(b.get(), work / "b.png");
    measure("JPEG pair 4000 x 3000", work, work / "a.jpg", work / "b.jpg");
    measure("PNG pair 4000 x 3000", work, work / "a.png", work / "b.png");
    if (own_work)
        fs::remove_all(work);
    return 0;
}
