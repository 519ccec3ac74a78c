#pragma once

// The application's folders and its one way of replacing a file.
// Every function here is thread-safe and touches no GTK.

#include "core/file_descriptor.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

// HOME when set and not empty, else the user database's home folder, else nothing.
[[nodiscard]] std::optional<fs::path> home_folder();

// $XDG_DATA_HOME/lumvexa (absolute only), else ~/.local/share/lumvexa; nothing without a home folder.
[[nodiscard]] std::optional<fs::path> app_data_dir();

// The path of `name` inside the data folder; only composes the path.
[[nodiscard]] std::optional<fs::path> app_data_path(std::string_view name);

// LUMVEXA_CACHE_DIR when set, valid UTF-8 and not empty; else $XDG_CACHE_HOME/lumvexa (absolute only);
// else ~/.cache/lumvexa; else /tmp/lumvexa-<uid>. Read afresh at every call; creates nothing.
[[nodiscard]] fs::path app_cache_dir();

// Creates `folder` and its missing parents with mode 0700. Fails with the system error text.
[[nodiscard]] Result<void> ensure_directory(fs::path const& folder);

// Creates `folder` (mode 0700; its parent must exist) unless present, and checks the folder itself,
// not following a link: a folder of this user with mode 0700, so that no one else can place or
// change anything in it. Fails with the system error text or a text naming what is wrong.
[[nodiscard]] Result<void> ensure_private_folder(fs::path const& folder);

// Creates the cache folder when missing. The fallback folder in the shared temporary folder must
// be private (ensure_private_folder); the others are the user's own places.
[[nodiscard]] Result<void> ensure_app_cache_dir();

enum class Flush {
    No,
    Yes,
};

// The new content of a file, written whole under a unique temporary name beside its target
// (created exclusively, never through a link, name ending in the temporary suffix, which must end
// in ".tmp"), optionally flushed, with the given mode bits (else 0600). `commit` renames it over
// the target; a staged file that is not committed is removed.
class StagedFile {
public:
    [[nodiscard]] static Result<StagedFile> write(fs::path const& target, std::string_view bytes, Flush = Flush::Yes,
        std::string_view temporary_suffix = ".tmp", std::optional<unsigned> permissions = std::nullopt);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    // The temporary file, until it is committed.
    [[nodiscard]] fs::path const& path() const { return m_temporary; }
    // Renames the file over the target; on failure the target is left unchanged.
    [[nodiscard]] Result<void> commit();

private:
    StagedFile(fs::path temporary, fs::path target);

    fs::path m_temporary;
    fs::path m_target;
};

// Replaces `target` by `bytes` in one step: the bytes are staged beside it (StagedFile) and renamed
// over it. No temporary file is left behind on any failure.
[[nodiscard]] Result<void> write_file_atomic(fs::path const& target, std::string_view bytes, Flush = Flush::Yes,
    std::string_view temporary_suffix = ".tmp", std::optional<unsigned> permissions = std::nullopt);

// How old a temporary file of an interrupted write must be before it counts as abandoned: no write
// of a running program takes that long.
inline constexpr int64_t ABANDONED_TEMPORARY_FILE_AGE_SECONDS = 600;

// Removes from `folder` itself (not below it) the temporary files that write_file_atomic leaves
// when the process dies mid-write: regular files with its exact name form (".<name>.<8 of a-z and
// 0-9>.tmp") modified at least `min_age_seconds` ago, and, when `of_target` is given, only those
// whose <name> it accepts. Nothing else is touched; failures are skipped.
void remove_abandoned_temporary_files(fs::path const& folder, int64_t min_age_seconds,
    std::function<bool(std::string_view name)> const& of_target = {});

enum class FollowLinks {
    No,
    Yes,
};

// Opens a regular file for reading without ever blocking on a FIFO or device: the descriptor's own
// type is checked, so a file swapped in after a check is never read. The descriptor is blocking
// again once returned. With FollowLinks::No a symbolic link at `path` itself is refused. Fails with
// the system error text, or "Not a regular file.".
[[nodiscard]] Result<FileDescriptor> open_regular_file(fs::path const& path, FollowLinks = FollowLinks::Yes);

// Reads a whole file that outside programs hand over: it must be a regular file (a FIFO or device
// never blocks the caller) of at most `max_bytes`. With FollowLinks::No a symbolic link at `path`
// itself is refused. Fails with the system error text, or a text naming the size limit.
[[nodiscard]] Result<std::string> read_regular_file(fs::path const& path, size_t max_bytes, FollowLinks = FollowLinks::Yes);

// Reads into `buffer` from `offset` of the open file `fd` without moving its offset: fewer bytes at
// the file's end, none on an error. Answers how many were read.
[[nodiscard]] size_t read_at(int fd, uint64_t offset, std::span<uint8_t> buffer);

// The first `max_bytes` of a regular file (see read_regular_file), for deciding about a file that
// may be too large to read whole; `whole` tells whether that was all of it.
struct FileStart {
    std::string bytes;
    bool whole { true };
};
[[nodiscard]] Result<FileStart> read_regular_file_start(fs::path const& path, size_t max_bytes, FollowLinks = FollowLinks::Yes);

} // namespace lumvexa
