#pragma once

// Helpers the C++ benchmarks share: the command line and work folder, wall-clock timing, running a
// tool and measuring its peak memory, and photo-like test images made with libvips.

#include "image_core/vips_handle.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

// A benchmark's command line: `[--smoke] [work-folder]`. A smoke run takes the smallest input once
// and skips a reference tool that is not installed: it proves that the benchmark runs, and its
// figures mean nothing. Without a work folder, one is made under the temporary folder and removed
// at the end.
class Options {
public:
    Options(int argc, char** argv, std::string const& name)
    {
        int next = 1;
        smoke = argc > next && std::string_view(argv[next]) == "--smoke";
        if (smoke)
            ++next;
        if (argc > next) {
            work = argv[next];
            fs::create_directories(work);
            return;
        }
        std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            std::perror(pattern.c_str());
            std::exit(1);
        }
        work = pattern;
        own_work_ = true;
    }
    ~Options()
    {
        if (own_work_)
            fs::remove_all(work);
    }
    Options(Options const&) = delete;
    Options& operator=(Options const&) = delete;

    bool smoke { false };
    fs::path work;

private:
    bool own_work_ { false };
};

// Whether `program` (a path, or a name looked up on PATH) can be run.
inline bool installed(std::string const& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    char const* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        auto const colon = folders.find(':');
        if (::access((fs::path(folders.substr(0, colon)) / program).c_str(), X_OK) == 0)
            return true;
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    }
    return false;
}

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Run {
    double seconds { 0 };
    double peak_mb { 0 }; // largest resident set of the program (for a shell, of its largest child)
};

// Runs `arguments` (no shell) under /usr/bin/time, which reports the peak memory of the program
// alone (a child spawned from this process would be charged this process's memory too); exits the
// benchmark when it fails.
inline Run run_program(std::vector<std::string> const& arguments)
{
    std::string const report = (fs::temp_directory_path() / ("bench-peak-" + std::to_string(::getpid()))).string();
    std::vector<std::string> timed { "/usr/bin/time", "-f", "%M", "-o", report };
    timed.insert(timed.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto const& argument : timed)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    auto const start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run run { seconds_since(start), 0 };
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "%s failed (status %d)\n", arguments.front().c_str(), status);
        std::exit(1);
    }
    if (FILE* file = std::fopen(report.c_str(), "r")) {
        long kilobytes = 0;
        // /usr/bin/time writes "Command exited with non-zero status N" first when the status is not 0.
        char line[256];
        while (std::fgets(line, sizeof line, file))
            kilobytes = std::atol(line);
        std::fclose(file);
        run.peak_mb = kilobytes / 1024.0;
    }
    std::remove(report.c_str());
    return run;
}

// The same through sh -c, for pipelines of many processes (xargs); the peak is the largest child.
inline Run run_shell(std::string const& command)
{
    return run_program({ "/bin/sh", "-c", command });
}

inline void check(int vips_result)
{
    if (vips_result != 0) {
        std::fprintf(stderr, "libvips: %s\n", lumvexa::image_core::take_vips_error().c_str());
        std::exit(1);
    }
}

// A photo-like picture: smooth colour gradients with fine noise, so codecs work as on real photos.
inline lumvexa::image_core::VipsImagePtr photo(int width, int height, int seed)
{
    lumvexa::image_core::ensure_vips();
    VipsImage *xyz, *noise, *scaled, *bands[3], *joined, *mixed, *out;
    check(vips_xyz(&xyz, width, height, nullptr));
    check(vips_gaussnoise(&noise, width, height, "mean", 0.0, "sigma", 12.0, "seed", seed, nullptr));
    double const scale[] = { 255.0 / width, 255.0 / height };
    double const offset[] = { 0, 0 };
    check(vips_linear(xyz, &scaled, scale, offset, 2, nullptr));
    check(vips_extract_band(scaled, &bands[0], 0, nullptr));
    check(vips_extract_band(scaled, &bands[1], 1, nullptr));
    check(vips_add(bands[0], bands[1], &bands[2], nullptr));
    check(vips_bandjoin(bands, &joined, 3, nullptr));
    check(vips_add(joined, noise, &mixed, nullptr));
    check(vips_cast_uchar(mixed, &out, nullptr));
    for (VipsImage* image : { xyz, noise, scaled, bands[0], bands[1], bands[2], joined, mixed })
        g_object_unref(image);
    out->Type = VIPS_INTERPRETATION_sRGB;
    return lumvexa::image_core::VipsImagePtr(out);
}

inline void save(VipsImage* image, fs::path const& path)
{
    check(vips_image_write_to_file(image, path.c_str(), nullptr));
}

} // namespace bench
