/*
 * Runs cli_main and turns an escaping std::exception into a stderr line and exit status 1.
 */
#include "cli.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    try {
        return lumvexa::cli::cli_main(argc, argv);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "lumvexa-cli: %s\n", e.what());
        return 1;
    }
}
