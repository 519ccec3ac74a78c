#pragma once

// Restarting into an installed update without losing the former program. The running program lets
// go of its single-instance lock and hands over to its former file (kept as "<program>.previous"),
// started as a watcher; the watcher starts the new program and waits for it to report that it came
// up. Then the former file is removed; when the new program ends first or stays silent, the former
// file is put back and started. Why the update was undone is recorded in the data folder, where the
// first instance that comes up finds it, be it that start or one that a launch made meanwhile.

#include "core/json.h"
#include "core/process.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

namespace fs = std::filesystem;

// How long the new program has to report that it came up.
inline constexpr std::chrono::seconds UPDATE_START_LIMIT { 20 };

// The option that starts the former program as the watcher, followed by the installed version.
inline constexpr std::string_view FINISH_UPDATE_OPTION = "--finish-update";

// The record of an undone update, in the data folder.
inline constexpr std::string_view UNDONE_UPDATE_FILE_NAME = "undone-update.json";

// The watcher's command line, once `version` was installed and the former program kept at `previous`.
[[nodiscard]] std::vector<std::string> finish_update_command(fs::path const& previous, std::string_view version);

// The installed version when the arguments (without the program path) start the watcher.
[[nodiscard]] std::optional<std::string> finish_update_request(std::vector<std::string> const& arguments);

// The watcher: starts `program`, waits up to `limit` for its report and removes `previous`, or
// records why the update was undone (UNDONE_UPDATE_FILE_NAME), puts `previous` back over `program`
// and starts it. Answers the exit status of the watcher's process.
[[nodiscard]] int finish_update(fs::path const& program, fs::path const& previous, std::string const& version,
    std::chrono::milliseconds limit = UPDATE_START_LIMIT);

// The watcher as the running program, which must be a former program ("<program>.previous").
[[nodiscard]] int finish_update_of_running_program(std::string const& version);

// Why an update was undone: the version that did not come up, how it failed (its exit status when
// it ended) and the version put back in its stead.
struct UndoneUpdate {
    std::string version;
    StartOutcome outcome { StartOutcome::Ended };
    int status { 0 };
    std::string former_version;

    bool operator==(UndoneUpdate const&) const = default;
};

// {version, outcome ("ended" or "silent"), status, former_version}: the record's form, and the
// interface's.
[[nodiscard]] Json undone_update_json(UndoneUpdate const& undone);
[[nodiscard]] std::optional<UndoneUpdate> read_undone_update(std::string_view text);

// Reads and removes the record of an undone update; answers it when it tells of an update undone to
// this program's version (a record left from before another version was installed is only removed).
// Any thread.
[[nodiscard]] std::optional<UndoneUpdate> take_undone_update_record();

// Why the update before this run was undone, when it was: the first call takes the record, later
// calls of this run answer the same. Any thread.
[[nodiscard]] std::optional<UndoneUpdate> const& undone_update();

} // namespace lumvexa
