#include "commands/update/update_restart.h"

#include "commands/update/update_install.h"
#include "core/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace lumvexa {

namespace {

constexpr std::string_view PREVIOUS_SUFFIX = ".previous";

std::optional<UndoneUpdate>& undone_update_slot()
{
    static std::optional<UndoneUpdate> undone;
    return undone;
}

} // namespace

std::vector<std::string> finish_update_command(fs::path const& previous, std::string_view version)
{
    return { previous.string(), std::string(FINISH_UPDATE_OPTION), std::string(version) };
}

std::optional<std::string> finish_update_request(std::vector<std::string> const& arguments)
{
    if (arguments.size() != 2 || arguments[0] != FINISH_UPDATE_OPTION)
        return std::nullopt;
    return arguments[1];
}

int finish_update(fs::path const& program, fs::path const& previous, std::string const& version, std::chrono::milliseconds limit)
{
    auto const started = start_program_awaiting_ready(program, limit);
    if (started && started->outcome == StartOutcome::Ready) {
        ::unlink(previous.c_str());
        return 0;
    }
    if (!started)
        std::fprintf(stderr, "lumvexa: the update could not be started: %s\n", started.error().c_str());
    // A program that cannot be started counts as ended with 127, as a shell reports it.
    UndoneUpdate const undone {
        .version = version,
        .outcome = started ? started->outcome : StartOutcome::Ended,
        .status = started ? started->status : 127,
    };
    if (::rename(previous.c_str(), program.c_str()) != 0) {
        std::fprintf(stderr, "lumvexa: the former program could not be put back: %s\n", system_error_text(errno).c_str());
        return 1;
    }
    auto const restored = start_program_detached({ program.string() }, { std::string(UNDONE_UPDATE_VARIABLE) + "=" + undone_update_json(undone).dump() });
    if (!restored) {
        std::fprintf(stderr, "lumvexa: the former program was put back but could not be started: %s\n", restored.error().c_str());
        return 1;
    }
    return 0;
}

int finish_update_of_running_program(std::string const& version)
{
    auto const previous = running_program();
    auto const name = previous.string();
    if (!name.ends_with(PREVIOUS_SUFFIX)) {
        std::fprintf(stderr, "lumvexa: %s is only for a former program kept by an update\n", FINISH_UPDATE_OPTION.data());
        return 2;
    }
    return finish_update(name.substr(0, name.size() - PREVIOUS_SUFFIX.size()), previous, version);
}

Json undone_update_json(UndoneUpdate const& undone)
{
    return Json {
        { "version", undone.version },
        { "outcome", undone.outcome == StartOutcome::Silent ? "silent" : "ended" },
        { "status", undone.status },
    };
}

std::optional<UndoneUpdate> read_undone_update(std::string_view text)
{
    auto const json = Json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("version") || !json["version"].is_string() || !json.contains("status")
        || !json["status"].is_number_integer() || !json.contains("outcome") || !json["outcome"].is_string())
        return std::nullopt;
    auto const outcome = json["outcome"].get<std::string>();
    if (outcome != "ended" && outcome != "silent")
        return std::nullopt;
    return UndoneUpdate {
        .version = json["version"].get<std::string>(),
        .outcome = outcome == "silent" ? StartOutcome::Silent : StartOutcome::Ended,
        .status = json["status"].get<int>(),
    };
}

void take_undone_update()
{
    if (char const* text = std::getenv(UNDONE_UPDATE_VARIABLE))
        undone_update_slot() = read_undone_update(text);
    ::unsetenv(UNDONE_UPDATE_VARIABLE);
}

std::optional<UndoneUpdate> const& undone_update()
{
    return undone_update_slot();
}

} // namespace lumvexa
