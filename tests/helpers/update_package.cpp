// A newer Lumvexa as the update tests serve it: a program for this machine that answers a version
// query with "Lumvexa 1.4.0" and, started otherwise, writes its own path to the file named by
// LUMVEXA_TEST_RESTART_MARKER (whole, by a rename), so that a test sees it run.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return std::fputs("Lumvexa 1.4.0\n", stdout) < 0 ? 1 : 0;
    char const* marker = std::getenv("LUMVEXA_TEST_RESTART_MARKER");
    if (marker == nullptr)
        return 0;
    std::string const partial = std::string(marker) + ".partial";
    FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr || std::fprintf(file, "%s\n", argv[0]) < 0 || std::fclose(file) != 0)
        return 1;
    return std::rename(partial.c_str(), marker) == 0 ? 0 : 1;
}
