#include "host/application.h"

#include <cstdio>

namespace lumvexa::host {

int run(int, char**)
{
    std::fprintf(stderr, "lumvexa: the desktop host is not built yet\n");
    return 1;
}

} // namespace lumvexa::host
