// Stands in for the application in lumvexa-cli's tests and benchmarks: takes
// `--lumvexa-automation-request <file> [--lumvexa-no-focus]`, reads the request and answers at its
// "ack_path" the way the application does (a temporary file renamed into place).
//
// LUMVEXA_STAND_IN_MODE: "ack" (default), "fail" (an ACK with ok false), "silent" (no ACK),
// "noisy" (writes to its standard output and error first), "fifo" (a FIFO at the ACK path).
// LUMVEXA_STAND_IN_RECORD: a folder; the stand-in writes <pid>.txt there with its arguments, its
// working folder, its session id and where its standard streams point.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string env_or(char const* name, std::string fallback)
{
    char const* value = std::getenv(name);
    return value ? value : fallback;
}

std::string link_target(char const* path)
{
    char buffer[4096];
    ssize_t const length = ::readlink(path, buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string("?");
}

void record(int argc, char** argv)
{
    std::string const folder = env_or("LUMVEXA_STAND_IN_RECORD", "");
    if (folder.empty())
        return;
    std::ostringstream out;
    for (int i = 1; i < argc; ++i)
        out << "arg " << argv[i] << '\n';
    char cwd[4096];
    out << "cwd " << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
    out << "sid " << ::getsid(0) << '\n';
    out << "stdin " << link_target("/proc/self/fd/0") << '\n';
    out << "stdout " << link_target("/proc/self/fd/1") << '\n';
    out << "stderr " << link_target("/proc/self/fd/2") << '\n';
    std::ofstream(folder + "/" + std::to_string(::getpid()) + ".txt") << out.str();
}

} // namespace

int main(int argc, char** argv)
{
    record(argc, argv);
    std::string request_path;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--lumvexa-automation-request") {
            request_path = argv[i + 1];
            break;
        }
    }
    if (request_path.empty())
        return 2;
    std::string const mode = env_or("LUMVEXA_STAND_IN_MODE", "ack");
    if (mode == "noisy") {
        std::puts("stand-in: noise on standard output");
        std::fputs("stand-in: noise on standard error\n", stderr);
        std::fflush(nullptr);
    }
    if (mode == "silent")
        return 0;

    std::ifstream in(request_path, std::ios::binary);
    auto const request = nlohmann::json::parse(in, nullptr, false);
    if (!request.is_object() || !request.contains("ack_path") || !request["ack_path"].is_string())
        return 0;
    std::string const ack_path = request["ack_path"];
    if (mode == "fifo")
        return ::mkfifo(ack_path.c_str(), 0600) == 0 ? 0 : 1;
    std::string const command = request.value("command", "");
    bool const ok = mode != "fail";
    nlohmann::ordered_json ack;
    ack["ok"] = ok;
    ack["command"] = command;
    ack["workspace"] = nullptr;
    ack["message"] = "stand-in handled " + request_path.substr(request_path.rfind('/') + 1);
    ack["artifacts"] = nlohmann::json::array();
    ack["metrics"] = { { "label", request.value("label", nlohmann::json()) } };
    ack["warnings"] = nlohmann::json::array();
    ack["error_code"] = ok ? nlohmann::json() : nlohmann::json("stand_in_failed");
    ack["path"] = nullptr;
    std::string const temporary = ack_path.substr(0, ack_path.size() - 4) + "ack.tmp";
    std::ofstream(temporary, std::ios::binary) << ack.dump(2);
    return std::rename(temporary.c_str(), ack_path.c_str()) == 0 ? 0 : 1;
}
