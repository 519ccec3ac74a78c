// Replays every file of a corpus folder through a fuzz target, for builds without libFuzzer.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Supplied at link time by the fuzz target, under the name and signature that libFuzzer calls.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size);

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    size_t count = 0;
    std::error_code error;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(argv[1], error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Reads the whole file unchanged; an empty file gives the target a size of 0.
        std::vector<uint8_t> const bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        // The return value isn't used: a failing input shows itself by ending the process, so the
        // count below is printed only if the replay gets through.
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++count;
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
