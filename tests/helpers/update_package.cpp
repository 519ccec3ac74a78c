// A newer Lumvexa as the update tests serve it: a program for this machine that answers a version
// query with "Lumvexa 1.4.0". Started otherwise, it writes its own path to the file named by
// LUMVEXA_TEST_RESTART_MARKER (whole, by a rename), so that a test sees it run, and then reports that
// it came up on the descriptor named by LUMVEXA_READY_FD. Built with PACKAGE_FAILS_TO_START, it ends with
// status 1 instead, as a program that cannot open its display does.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return std::fputs("Lumvexa 1.4.0\n", stdout) < 0 ? 1 : 0;
#ifdef PACKAGE_FAILS_TO_START
    std::fputs("lumvexa: running the application failed: cannot open the display\n", stderr);
    return 1;
#endif
    if (char const* marker = std::getenv("LUMVEXA_TEST_RESTART_MARKER")) {
        std::string const partial = std::string(marker) + ".partial";
        FILE* file = std::fopen(partial.c_str(), "w");
        if (file == nullptr || std::fprintf(file, "%s\n", argv[0]) < 0 || std::fclose(file) != 0 || std::rename(partial.c_str(), marker) != 0)
            return 1;
    }
    if (char const* ready = std::getenv("LUMVEXA_READY_FD"))
        (void)::send(std::atoi(ready), "1", 1, MSG_NOSIGNAL);
    return 0;
}
