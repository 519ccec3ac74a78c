/*
 * Answers a version request or finishes an update before the host starts; when neither applies,
 * the host runs and its result becomes the exit status.
 */
#include "commands/update/update_restart.h"
#include "core/process.h"
#include "host/application.h"
#include "shell/version.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> const arguments(argv + 1, argv + argc);
    if (auto answer = lumvexa::version_answer(arguments)) {
        // Output is buffered, so a failed write may show only at the flush.
        if (std::fwrite(answer->data(), 1, answer->size(), stdout) != answer->size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "failed to write the version\n");
            return 101;
        }
        return 0;
    }
    if (auto version = lumvexa::finish_update_request(arguments))
        return lumvexa::finish_update_of_running_program(*version);
    lumvexa::take_ready_report();
    return lumvexa::host::run(argc, argv);
}
