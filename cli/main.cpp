#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("lumvexa-cli 1.3.1");
        return 0;
    }
    std::fprintf(stderr, "lumvexa-cli: no command yet\n");
    return 2;
}
