/*
 * Finds the application's data and cache folders, creates folders, writes files atomically and
 * reads regular files within a size bound. A write goes through StagedFile: the bytes land in a
 * temporary file beside the target, commit() renames it into place, and the destructor deletes it
 * if that never happened. Reads go through open_regular_file, which turns away everything but
 * regular files, and then read_up_to, which asks for one byte more than allowed to notice larger
 * files. Failures come back as a Result with the system's text.
 */
#include "core/files.h"

#include "core/file_descriptor.h"
#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumvexa {

namespace {

// An empty variable counts as unset.
char const* env(char const* name)
{
    char const* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::optional<fs::path> absolute_env(char const* name)
{
    char const* value = env(name);
    if (!value || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

// write() may accept only part of the bytes, so the loop drops what was taken and goes on with the
// rest; a call interrupted by a signal is repeated.
Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t const written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return error(system_error_text(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

// The temporary file's name beside `target`: "." + the target's name, cut on a character boundary
// where needed so that the whole name fits wherever the target's fits, + "." + random + suffix.
std::string temporary_name(fs::path const& target, std::string_view suffix, std::string const& random)
{
    std::string name = target.filename().string();
    // With the ".tmp" suffix and NAME_MAX at 255, room is 255 - 2 - 8 - 4 = 241 bytes; the 2
    // stands for the two dots. A 250-byte name is cut to 241, and the whole comes to 255 again.
    size_t const room = NAME_MAX - 2 - random.size() - suffix.size();
    if (name.size() > room) {
        size_t cut = room;
        // UTF-8 continuation bytes have the form 10xxxxxx. If a two-byte character sits at 240 and
        // 241, name[241] is such a byte, so the cut moves back to 240 and drops the whole
        // character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return "." + name + "." + random + std::string(suffix);
}

constexpr char TEMPORARY_ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t TEMPORARY_RANDOM_LENGTH = 8;
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

std::string random_suffix()
{
    // One generator per thread needs no lock. Names may still collide; StagedFile::write handles
    // that by trying again.
    thread_local std::mt19937_64 generator { std::random_device {}() ^ static_cast<uint64_t>(::getpid()) };
    std::string suffix(TEMPORARY_RANDOM_LENGTH, ' ');
    for (auto& c : suffix)
        c = TEMPORARY_ALPHABET[generator() % (sizeof TEMPORARY_ALPHABET - 1)];
    return suffix;
}

} // namespace

std::optional<fs::path> home_folder()
{
    if (char const* home = env("HOME"))
        return fs::path(home);
    // Without HOME the password database decides. getpwuid_r can succeed and still leave `found`
    // null when the user has no entry.
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

std::optional<fs::path> app_data_dir()
{
    if (auto xdg = absolute_env("XDG_DATA_HOME"))
        return *xdg / "lumvexa";
    if (auto home = home_folder())
        return *home / ".local" / "share" / "lumvexa";
    return std::nullopt;
}

std::optional<fs::path> app_data_path(std::string_view name)
{
    auto folder = app_data_dir();
    if (!folder)
        return std::nullopt;
    return *folder / name;
}

namespace {

// The cache folder and whether it is the fallback in the shared temporary folder.
std::pair<fs::path, bool> cache_dir_choice()
{
    // Unlike the XDG variables, this override may be a relative path, but it is skipped when it is
    // not valid UTF-8.
    if (char const* dir = env("LUMVEXA_CACHE_DIR"); dir && is_valid_utf8(dir))
        return { fs::path(dir), false };
    if (auto xdg = absolute_env("XDG_CACHE_HOME"))
        return { *xdg / "lumvexa", false };
    if (auto home = home_folder())
        return { *home / ".cache" / "lumvexa", false };
    // Other users can write to /tmp too, so the user id keeps the names apart, and the flag makes
    // ensure_app_cache_dir insist on a private folder.
    return { fs::path("/tmp") / ("lumvexa-" + std::to_string(::getuid())), true };
}

} // namespace

fs::path app_cache_dir()
{
    return cache_dir_choice().first;
}

Result<void> ensure_app_cache_dir()
{
    auto const [folder, shared] = cache_dir_choice();
    return shared ? ensure_private_folder(folder) : ensure_directory(folder);
}

Result<void> ensure_directory(fs::path const& folder)
{
    // A bare file name such as "x.txt" has an empty parent path, which leaves nothing to create.
    if (folder.empty())
        return {};
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return {};
        return error(system_error_text(EEXIST));
    }
    // The root is its own parent, so the comparison ends the recursion there.
    if (folder.has_parent_path() && folder.parent_path() != folder)
        TRY(ensure_directory(folder.parent_path()));
    // EEXIST is accepted because another process may have created the folder since the check
    // above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return error(system_error_text(errno));
    return {};
}

Result<void> ensure_private_folder(fs::path const& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return error(system_error_text(errno));
    // An existing folder passes the mkdir above, so its facts are checked in either case. lstat
    // reports a link as a link, which then fails the folder test, and the mask 07777 makes set-id
    // and sticky bits count as a mismatch too.
    struct stat facts { };
    if (::lstat(folder.c_str(), &facts) != 0)
        return error(system_error_text(errno));
    if (!S_ISDIR(facts.st_mode) || facts.st_uid != ::getuid() || (facts.st_mode & 07777) != 0700)
        return error(folder.native() + " is not a private folder of this user (a folder, not a link, owned by this user, mode 0700)");
    return {};
}

// Deletes files named the way temporary_name builds them with the default suffix, once they are
// old enough that no writer should still be using them. `of_target`, when given, picks by the
// target's name as it stands in the temporary name, which is shortened for very long targets.
void remove_abandoned_temporary_files(fs::path const& folder, int64_t min_age_seconds, std::function<bool(std::string_view name)> const& of_target)
{
    auto const is_temporary_name = [&](std::string_view name) {
        // tail is 1 + 8 + 4 = 13. In ".state.json.k3j9x0qa.tmp", 24 bytes long, the dot is at
        // index 11, the random part starts at 12, and the 10 bytes from index 1 give "state.json".
        size_t const tail = 1 + TEMPORARY_RANDOM_LENGTH + TEMPORARY_SUFFIX.size();
        if (name.size() < 1 + tail || name.front() != '.' || !name.ends_with(TEMPORARY_SUFFIX))
            return false;
        auto const random = name.substr(name.size() - tail + 1, TEMPORARY_RANDOM_LENGTH);
        return name[name.size() - tail] == '.' && random.find_first_not_of(TEMPORARY_ALPHABET) == std::string_view::npos
            && (!of_target || of_target(name.substr(1, name.size() - tail - 1)));
    };
    std::error_code failure;
    // The error code form does not throw: a missing or unreadable folder sets `failure`, and the
    // loop never starts.
    fs::directory_iterator entries(folder, failure);
    time_t const now = ::time(nullptr);
    for (; !failure && entries != fs::directory_iterator(); entries.increment(failure)) {
        auto const& path = entries->path();
        struct stat facts;
        if (!is_temporary_name(path.filename().native()) || ::lstat(path.c_str(), &facts) != 0)
            continue;
        if (S_ISREG(facts.st_mode) && now - facts.st_mtime >= min_age_seconds)
            ::unlink(path.c_str());
    }
}

Result<StagedFile> StagedFile::write(fs::path const& target, std::string_view bytes, Flush flush, std::string_view temporary_suffix,
    std::optional<unsigned> permissions)
{
    // The temporary file shares the target's folder because rename() works only within one file
    // system.
    fs::path const folder = target.parent_path();
    TRY(ensure_directory(folder));

    // Unique temp beside the target, created exclusively: a user's own "x.tmp" is never touched,
    // and two writers of one target never share a temporary file.
    fs::path temporary;
    int fd = -1;
    // Only a name already taken leads to another try, 16 at most; other errors return at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / temporary_name(target, temporary_suffix, random_suffix());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return error(system_error_text(errno));
    }
    if (fd < 0)
        return error(system_error_text(EEXIST));

    // Built before the first byte is written, so that each early return below deletes the
    // temporary file through the destructor.
    StagedFile staged(temporary, target);
    FileDescriptor file(fd);
    TRY(write_all(file.get(), bytes));
    // fchmod is not subject to the umask, so the file gets exactly the mode asked for; until then
    // it has at most the 0600 it was created with.
    if (permissions && ::fchmod(file.get(), static_cast<mode_t>(*permissions)) != 0)
        return error(system_error_text(errno));
    if (flush == Flush::Yes && ::fsync(file.get()) != 0)
        return error(system_error_text(errno));
    // Closed by hand because close() can report a late write error, which the FileDescriptor
    // destructor would drop. release() keeps that destructor from closing the same number again.
    if (::close(file.release()) != 0)
        return error(system_error_text(errno));
    return staged;
}

StagedFile::StagedFile(fs::path temporary, fs::path target)
    : m_temporary(std::move(temporary))
    , m_target(std::move(target))
{
}

// The source's temporary path must end up empty, which a plain move does not promise; otherwise
// its destructor would delete the file the new object now owns.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_temporary(std::exchange(other.m_temporary, {}))
    , m_target(std::move(other.m_target))
{
}

StagedFile::~StagedFile()
{
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

// rename() replaces the target in one step, so readers see the old content or the new, never a
// mix. Clearing the path afterwards disarms the destructor; after a failure it stays set and the
// temporary file is deleted.
Result<void> StagedFile::commit()
{
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return error(system_error_text(errno));
    m_temporary.clear();
    return {};
}

Result<void> write_file_atomic(fs::path const& target, std::string_view bytes, Flush flush, std::string_view temporary_suffix,
    std::optional<unsigned> permissions)
{
    auto staged = TRY(StagedFile::write(target, bytes, flush, temporary_suffix, permissions));
    return staged.commit();
}

namespace {

// Reads until the end of the file, or until `limit` bytes arrived.
Result<std::string> read_up_to(int fd, size_t limit)
{
    std::string content;
    char buffer[65536];
    while (content.size() < limit) {
        // The request shrinks near the end, so the content never exceeds `limit`.
        ssize_t const count = ::read(fd, buffer, std::min(sizeof buffer, limit - content.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return error(system_error_text(errno));
        }
        if (count == 0)
            break;
        content.append(buffer, static_cast<size_t>(count));
    }
    return content;
}

std::string larger_than_text(size_t max_bytes)
{
    return "File is larger than " + std::to_string(max_bytes) + " bytes.";
}

} // namespace

Result<FileDescriptor> open_regular_file(fs::path const& path, FollowLinks follow)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer, and O_NOCTTY keeps
    // a terminal from becoming the controlling one. The type can be checked only after opening.
    int const flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow == FollowLinks::No ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(path.c_str(), flags));
    if (file.get() < 0)
        return error(system_error_text(errno));
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        return error(system_error_text(errno));
    if (S_ISDIR(info.st_mode))
        return error(system_error_text(EISDIR));
    if (!S_ISREG(info.st_mode))
        return error("Not a regular file.");
    // Clears O_NONBLOCK again now that the file is known to be regular; F_SETFL ignores the access
    // mode.
    if (::fcntl(file.get(), F_SETFL, O_RDONLY) != 0)
        return error(system_error_text(errno));
    return file;
}

Result<std::string> read_regular_file(fs::path const& path, size_t max_bytes, FollowLinks follow)
{
    auto const file = TRY(open_regular_file(path, follow));
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        return error(system_error_text(errno));
    if (static_cast<uint64_t>(info.st_size) > max_bytes)
        return error(larger_than_text(max_bytes));
    // The file may grow after the size was read.
    auto content = TRY(read_up_to(file.get(), max_bytes + 1));
    // With a limit of 10, up to 11 bytes are read: 10 pass, an eleventh proves the file too large.
    if (content.size() > max_bytes)
        return error(larger_than_text(max_bytes));
    return content;
}

Result<FileStart> read_regular_file_start(fs::path const& path, size_t max_bytes, FollowLinks follow)
{
    auto const file = TRY(open_regular_file(path, follow));
    auto content = TRY(read_up_to(file.get(), max_bytes + 1));
    // With a limit of 4, a 4-byte file yields 4 bytes and is whole; a 5-byte file yields 5, is not
    // whole and is cut back to 4.
    bool const whole = content.size() <= max_bytes;
    content.resize(std::min(content.size(), max_bytes));
    return FileStart { std::move(content), whole };
}

// pread leaves the descriptor's own position alone. At the end of the file the count falls short
// of the buffer; an error returns 0 even when earlier rounds already filled part of it.
size_t read_at(int fd, uint64_t offset, std::span<uint8_t> buffer)
{
    size_t done = 0;
    while (done < buffer.size()) {
        ssize_t const count = ::pread(fd, buffer.data() + done, buffer.size() - done, off_t(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? 0 : done;
        done += size_t(count);
    }
    return done;
}

} // namespace lumvexa
