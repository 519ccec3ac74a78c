/*
 * Settles whether a newly installed program stays or the former one returns, and carries the
 * reason over to the next run. The watcher starts the new program and waits; on anything but a
 * ready report it writes a JSON record, renames the former file over the new one and starts it.
 * The program that comes up then reads and deletes the record once, and later callers in its
 * process get the same answer. The record file links the two processes, so its writer and reader
 * must agree on the fields.
 */
#include "commands/update/update_restart.h"

#include "commands/update/update_install.h"
#include "core/files.h"
#include "core/product.h"
#include "core/text.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace lumvexa {

namespace {

constexpr std::string_view PREVIOUS_SUFFIX = ".previous";

// A record is a few short fields; anything larger is no record of ours.
constexpr size_t MAX_UNDONE_UPDATE_RECORD_BYTES = 4096;

// Written before the former program is back in place, so that no start of it can miss the record.
Result<fs::path> record_undone_update(UndoneUpdate const& undone)
{
    auto const path = app_data_path(UNDONE_UPDATE_FILE_NAME);
    if (!path)
        return error("no home folder");
    TRY(write_file_atomic(*path, undone_update_json(undone).dump()));
    return *path;
}

} // namespace

std::vector<std::string> finish_update_command(fs::path const& previous, std::string_view version)
{
    return { previous.string(), std::string(FINISH_UPDATE_OPTION), std::string(version) };
}

std::optional<std::string> finish_update_request(std::vector<std::string> const& arguments)
{
    // The count must be exact: the option without a version, or with anything after it, is no
    // request.
    if (arguments.size() != 2 || arguments[0] != FINISH_UPDATE_OPTION)
        return std::nullopt;
    return arguments[1];
}

int finish_update(fs::path const& program, fs::path const& previous, std::string const& version, std::chrono::milliseconds limit)
{
    auto const started = start_program_awaiting_ready(program, limit);
    // The watcher may itself be running from `previous`. Unlinking only drops the name; the
    // running process keeps its file until it exits.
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
        .former_version = std::string(PRODUCT_VERSION),
    };
    // A failed write is only reported, and the former program is still put back.
    auto const record = record_undone_update(undone);
    if (!record)
        std::fprintf(stderr, "lumvexa: why the update was undone could not be recorded: %s\n", record.error().c_str());
    // The rename replaces the new file in one step, so `program` names one complete file or the
    // other at any moment.
    if (::rename(previous.c_str(), program.c_str()) != 0) {
        std::fprintf(stderr, "lumvexa: the former program could not be put back: %s\n", system_error_text(errno).c_str());
        // The record would tell of a former version put back.
        if (record)
            ::unlink(record->c_str());
        return 1;
    }
    // If this start fails the record stays: the former file is in place, and its next start can
    // still take the record.
    if (auto const restored = start_program_detached({ program.string() }); !restored) {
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
    // "/opt/lumvexa/lumvexa.previous" gives "/opt/lumvexa/lumvexa" as the program to start and, if
    // need be, to replace.
    return finish_update(name.substr(0, name.size() - PREVIOUS_SUFFIX.size()), previous, version);
}

Json undone_update_json(UndoneUpdate const& undone)
{
    return Json {
        { "version", undone.version },
        { "outcome", undone.outcome == StartOutcome::Silent ? "silent" : "ended" },
        { "status", undone.status },
        { "former_version", undone.former_version },
    };
}

std::optional<UndoneUpdate> read_undone_update(std::string_view text)
{
    // With exceptions turned off, broken text gives a discarded value, which fails the object test
    // below.
    auto const json = Json::parse(text, nullptr, false);
    // The presence test comes first because looking up a missing key in a const object is
    // undefined.
    auto const is_text = [&](char const* key) { return json.contains(key) && json[key].is_string(); };
    if (!json.is_object() || !is_text("version") || !is_text("outcome") || !is_text("former_version") || !json.contains("status")
        || !json["status"].is_number_integer())
        return std::nullopt;
    auto const outcome = json["outcome"].get<std::string>();
    if (outcome != "ended" && outcome != "silent")
        return std::nullopt;
    return UndoneUpdate {
        .version = json["version"].get<std::string>(),
        .outcome = outcome == "silent" ? StartOutcome::Silent : StartOutcome::Ended,
        .status = json["status"].get<int>(),
        .former_version = json["former_version"].get<std::string>(),
    };
}

std::optional<UndoneUpdate> take_undone_update_record()
{
    auto const path = app_data_path(UNDONE_UPDATE_FILE_NAME);
    if (!path)
        return std::nullopt;
    auto const text = read_regular_file(*path, MAX_UNDONE_UPDATE_RECORD_BYTES, FollowLinks::No);
    if (!text)
        return std::nullopt;
    ::unlink(path->c_str());
    // The file is already gone here, so a malformed or outdated record is read only once. One that
    // could not be read, such as a link or an oversized file, stays where it is.
    auto undone = read_undone_update(*text);
    if (!undone || undone->former_version != PRODUCT_VERSION)
        return std::nullopt;
    return undone;
}

std::optional<UndoneUpdate> const& undone_update()
{
    static std::once_flag taken;
    static std::optional<UndoneUpdate> undone;
    // Threads that arrive during the first call wait for it to end. Nothing writes `undone`
    // afterwards, so the returned reference can be read without a lock.
    std::call_once(taken, [] { undone = take_undone_update_record(); });
    return undone;
}

} // namespace lumvexa
