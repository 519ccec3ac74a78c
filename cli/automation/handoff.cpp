/*
 * Writes the files that carry a request: the request itself, into output_dir or the cache folder,
 * and then a handoff in the cache folder whose content is the request's path. File names start
 * with the time in milliseconds, and exclusive creation settles who owns a name; a writer that
 * finds it taken moves on to the next millisecond. The handoff comes last and appears by a rename,
 * so whoever finds it can read a finished request. Failures are CliErrors with a code for the step
 * that failed.
 */
#include "automation/handoff.h"

#include "automation/held_status.h"
#include "automation/system.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace lumvexa::cli {

namespace {

// How many following milliseconds a writer tries before it reports a name collision.
constexpr int NAME_ATTEMPTS = 1000;

// An empty variable counts as unset, so callers need one test for both.
char const* non_empty_env(char const* name)
{
    char const* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::optional<std::string> home_folder()
{
    if (char const* home = non_empty_env("HOME"))
        return std::string(home);
    // sysconf may return -1 for "no fixed limit"; then start at 512 bytes and double on ERANGE:
    // 1024, 2048 and so on. Other failures leave found null and end in nullopt.
    long const suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 0 ? static_cast<size_t>(suggested) : 512, '\0');
    struct passwd entry;
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && *found->pw_dir)
        return std::string(found->pw_dir);
    return std::nullopt;
}

uint64_t now_millis()
{
    auto const since = std::chrono::system_clock::now().time_since_epoch();
    auto const millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 gives a negative count, which would turn into a huge number when
    // cast; use 0 instead.
    return millis > 0 ? static_cast<uint64_t>(millis) : 0;
}

// A label with nothing left after cleaning, such as "###", falls back to the command word, so a
// name never ends in a bare dash.
std::string file_label(AutomationRequest const& request)
{
    if (request.options.label) {
        std::string label = sanitize_request_label(*request.options.label);
        if (!label.empty())
            return label;
    }
    return std::string(command_word(request));
}

CliError step_error(AutomationRequest const& request, char const* code, std::string message,
    std::optional<std::string> path = std::nullopt)
{
    auto error = cli_error(std::string(command_word(request)), code, std::move(message));
    if (path)
        error.path = lossy_utf8(*path);
    return error;
}

// Creates `path` for writing: exclusively, never through a link, mode 0600.
int create_exclusive(std::string const& path)
{
    // A taken name fails with EEXIST, which the callers treat as "try the next millisecond" and
    // not as an error.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

Expected<Done, std::string> write_and_close(FileDescriptor file, std::string_view bytes)
{
    TRY(write_all(file.get(), bytes));
    // release() gives up ownership first, so the descriptor is not closed a second time. The
    // result of close is checked because some file systems report a failed write only then.
    if (::close(file.release()) != 0)
        return system_error_text(errno);
    return Done {};
}

// Renames without replacing what another writer published under that name.
int publish(std::string const& from, std::string const& to)
{
    // Returns 0 or an errno value, never -1, so the caller can tell EEXIST from real failures.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails the same way on a taken name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

Expected<std::string, CliError> write_handoff(AutomationRequest const& request, std::string const& request_path)
{
    // Handoffs stay under the cache folder even when the request has its own output_dir.
    std::string const folder = absolute_path(join_path(join_path(automation_cache_dir(), "automation-requests"), "handoffs"));
    if (auto made = make_directories(folder); !made)
        return step_error(request, "handoff_dir_unavailable", "Unable to create automation handoff directory: " + made.error());
    std::string const content = lossy_utf8(request_path);
    uint64_t millis = now_millis();
    std::string const suffix = "-" + std::to_string(::getpid()) + "-" + file_label(request) + ".handoff";
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt, ++millis) {
        std::string const path = join_path(folder, std::to_string(millis) + suffix);
        // Written under a ".tmp" name first, so that a ".handoff" name always stands for complete
        // content.
        std::string const temporary = path + ".tmp";
        FileDescriptor file(create_exclusive(temporary));
        if (file.get() < 0) {
            if (errno == EEXIST)
                continue;
            return step_error(request, "handoff_write_failed", "Unable to write automation handoff: " + system_error_text(errno), path);
        }
        if (auto written = write_and_close(std::move(file), content); !written)
            return step_error(request, "handoff_write_failed", "Unable to write automation handoff: " + written.error(), path);
        int const code = publish(temporary, path);
        // The final name is taken though the temporary one was free. The temporary file was
        // created by this call, so it is removed before the next name is tried.
        if (code == EEXIST) {
            ::unlink(temporary.c_str());
            continue;
        }
        if (code != 0)
            return step_error(request, "handoff_write_failed", "Unable to publish automation handoff: " + system_error_text(code), path);
        return path;
    }
    return step_error(request, "handoff_write_failed", "Unable to write automation handoff: " + system_error_text(EEXIST));
}

} // namespace

namespace {

// The user id in the name keeps users of one machine apart.
std::string shared_cache_dir()
{
    return "/tmp/lumvexa-" + std::to_string(::getuid());
}

} // namespace

// The first usable source wins. LUMVEXA_CACHE_DIR is taken as it is, even if relative, while
// XDG_CACHE_HOME counts only as an absolute path and gets "lumvexa" added. An unusable value is
// passed over without an error.
std::string automation_cache_dir()
{
    if (char const* dir = non_empty_env("LUMVEXA_CACHE_DIR"); dir && is_valid_utf8(dir))
        return dir;
    if (char const* xdg = non_empty_env("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return join_path(xdg, "lumvexa");
    if (auto home = home_folder())
        return join_path(join_path(*home, ".cache"), "lumvexa");
    return shared_cache_dir();
}

// Keeps ASCII letters, digits, "-" and "_", at most 40 of them, so the result can hold no slash or
// dot and stays one part of a file name. "nightly run #3" gives "nightlyrun3"; the result may be
// empty.
std::string sanitize_request_label(std::string_view label)
{
    static constexpr size_t MAX_LENGTH = 40;
    std::string out;
    for (char c : label) {
        bool const keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!keep)
            continue;
        out += c;
        if (out.size() == MAX_LENGTH)
            break;
    }
    return out;
}

Expected<AutomationRequestFiles, CliError> write_automation_request(AutomationRequest const& request)
{
    // Requests and handoffs go into the fallback in the shared temporary folder only when no one
    // else can have placed or changed it.
    if (automation_cache_dir() == shared_cache_dir()) {
        // Applies even when output_dir is set, since the handoff still goes into the cache folder.
        if (auto owned = ensure_private_folder(shared_cache_dir()); !owned)
            return step_error(request, "handoff_dir_unavailable", "Unable to use the cache folder: " + owned.error());
    }
    // The folder goes into the request, the handoff and the launch arguments: make it absolute.
    std::string const folder = absolute_path(
        request.options.output_dir ? *request.options.output_dir : join_path(automation_cache_dir(), "automation-requests"));
    if (auto made = make_directories(folder); !made)
        return step_error(request, "output_dir_unavailable", "Unable to create automation request directory: " + made.error());

    std::string const label = file_label(request);
    uint64_t millis = now_millis();
    // The text is encoded anew for each name, because the ACK path inside it follows the stem.
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt, ++millis) {
        std::string const stem = join_path(folder, std::to_string(millis) + "-" + label);
        std::string const request_path = stem + ".json";
        AutomationRequestFiles files { request_path, std::nullopt };
        AutomationRequest copy = request;
        if (request.options.wait) {
            files.ack_path = stem + ".ack.json";
            copy.options.ack_path = lossy_utf8(*files.ack_path);
        }
        auto text = request_text(copy);
        if (!text)
            return step_error(request, "request_encode_failed", "Unable to encode automation request: " + text.error());
        // Checked before the file is created, so a request that is too long leaves nothing behind.
        if (text.value().size() > MAX_REQUEST_FILE_BYTES) {
            return step_error(request, "invalid_request",
                "The request would take " + std::to_string(text.value().size()) + " bytes, more than the " + std::to_string(MAX_REQUEST_FILE_BYTES)
                    + " bytes Lumvexa reads; shorten the label or the paths.");
        }

        // Creating the file claims the stem. Only after that may the ACK and status of the same
        // stem be deleted; before it they could belong to another writer's request.
        FileDescriptor file(create_exclusive(request_path));
        if (file.get() < 0) {
            if (errno == EEXIST)
                continue;
            return step_error(request, "request_write_failed", "Unable to write automation request: " + system_error_text(errno), request_path);
        }
        if (files.ack_path) {
            // A stale answer or status must not pass for this request's.
            ::unlink(files.ack_path->c_str());
            ::unlink(automation_held_path(*files.ack_path).c_str());
        }
        if (auto written = write_and_close(std::move(file), text.value()); !written)
            return step_error(request, "request_write_failed", "Unable to write automation request: " + written.error(), request_path);

        // Must stay after the request is written and closed, as the handoff points to it.
        TRY(write_handoff(request, request_path));
        return files;
    }
    return step_error(request, "request_write_failed", "Unable to write automation request: " + system_error_text(EEXIST));
}

} // namespace lumvexa::cli
