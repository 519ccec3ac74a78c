// Replaces one file with numbered versions, over and over, until it is killed. The crash-safety
// test runs it and kills it at random points. Usage: atomic_writer TARGET FIRST_VERSION
// It writes one byte to standard output once it runs, so the test's random delay starts there.

#include "core/files.h"
#include "versioned_content.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TARGET FIRST_VERSION\n", argv[0]);
        return 2;
    }
    if (std::fputc('r', stdout) == EOF || std::fflush(stdout) != 0)
        return 1;
    for (uint64_t version = std::strtoull(argv[2], nullptr, 10);; ++version) {
        if (auto written = lumvexa::write_file_atomic(argv[1], lumvexa::testing::versioned_content(version)); !written) {
            std::fprintf(stderr, "atomic_writer: %s\n", written.error().c_str());
            return 1;
        }
    }
}
