/*
 * Wraps the POSIX calls for paths, files, folders and process status. Failures come back as an
 * empty optional or as text from system_error_text, which has to receive errno before another call
 * can change it. file_status, read_regular_file and make_directories refuse a path with a NUL
 * byte, because c_str() would end there and the system would act on a shorter path. process_stat
 * combines read_regular_file with parse_process_stat.
 */
#include "automation/system.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvexa::cli {

std::string system_error_text(int code)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in `buffer`.
    char const* text = strerror_r(code, buffer, sizeof buffer);
    // With glibc's English texts, code 2 gives "No such file or directory (os error 2)".
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

std::optional<std::string> current_directory()
{
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            // getcwd ends the path with a NUL; cutting there drops the unused rest of the buffer.
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        // ERANGE means only that the buffer was too small, so it is doubled (256, 512, 1024) and
        // the call repeated. Other errors end the loop.
        if (errno != ERANGE)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::string absolute_path(std::string const& path)
{
    if (path.starts_with('/'))
        return path;
    // If the working directory can't be read, the path is returned still relative.
    auto const cwd = current_directory();
    return cwd ? join_path(*cwd, path) : path;
}

std::string join_path(std::string_view base, std::string_view name)
{
    std::string out(base);
    // "/w" and "a.png" give "/w/a.png", "/" gives "/a.png", and an empty base leaves the name as
    // it is.
    if (!out.empty() && !out.ends_with('/'))
        out += '/';
    out += name;
    return out;
}

std::optional<struct stat> file_status(std::string const& path)
{
    struct stat info;
    // stat follows links, so the answer describes the target, and a dangling link counts as
    // absent.
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

std::vector<std::string_view> path_components(std::string_view path, LeadingDot leading_dot)
{
    // The views point into the caller's characters, which must outlive them. "./a//b/." gives "a"
    // and "b", with "." in front when the leading dot is kept; ".." stays a component.
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view const part = path.substr(start, end - start);
        bool const kept_dot = part == "." && start == 0 && leading_dot == LeadingDot::Keep;
        if (!part.empty() && (part != "." || kept_dot))
            components.push_back(part);
        start = end + 1;
    }
    return components;
}

std::string display_name(std::string_view path)
{
    auto const components = path_components(path);
    std::string_view const last = components.empty() ? std::string_view() : components.back();
    // "/w/a.png/" is shown as "a.png", but "/" and "a/.." have no usable last name and are shown
    // whole.
    if (last.empty() || last == "..")
        return std::string(path);
    return std::string(last);
}

Expected<Done, std::string> write_all(int fd, std::string_view bytes)
{
    // write may accept only part of the bytes, so the loop continues with the rest; a call
    // interrupted by a signal is repeated.
    while (!bytes.empty()) {
        ssize_t const written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return system_error_text(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return Done {};
}

Expected<std::string, std::string> read_regular_file(std::string const& path, size_t max_bytes)
{
    if (path.find('\0') != std::string::npos)
        return unexpected(system_error_text(EINVAL));
    // O_NOFOLLOW refuses a link as the last component, O_NONBLOCK keeps the open from waiting on a
    // FIFO without a writer, and O_NOCTTY keeps a terminal from becoming the controlling one. The
    // type is checked afterwards on the descriptor, so the file examined is the file read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return unexpected(system_error_text(errno));
    struct stat facts { };
    if (::fstat(file.get(), &facts) != 0)
        return unexpected(system_error_text(errno));
    if (S_ISDIR(facts.st_mode))
        return unexpected(system_error_text(EISDIR));
    if (!S_ISREG(facts.st_mode))
        return unexpected(std::string("Not a regular file."));
    std::string const too_large = "File is larger than " + std::to_string(max_bytes) + " bytes.";
    // Refuses early, but can't replace the limit in the loop: files under /proc report size 0
    // whatever they contain.
    if (static_cast<uint64_t>(facts.st_size) > max_bytes)
        return unexpected(too_large);
    std::string content;
    char buffer[65536];
    // The file may grow after its size was read.
    while (content.size() <= max_bytes) {
        // Asks for at most one byte beyond the limit. With a limit of 4096 and 4000 bytes read, it
        // asks for 97: a file of exactly 4096 bytes then reaches end of file and is returned,
        // while a 4097th byte ends the loop as too large.
        ssize_t const count = ::read(file.get(), buffer, std::min(sizeof buffer, max_bytes + 1 - content.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return unexpected(system_error_text(errno));
        }
        if (count == 0)
            return content;
        content.append(buffer, static_cast<size_t>(count));
    }
    return unexpected(too_large);
}

std::optional<ProcessStat> parse_process_stat(std::string_view line)
{
    // The name is in parentheses; only the last ")" closes it.
    auto const name_end = line.rfind(')');
    if (name_end == std::string_view::npos)
        return std::nullopt;
    // Fields 3 to 22, after the name.
    std::vector<std::string_view> fields;
    // For "7 (a) b) S 1" the name ends at the second ")", leaving " S 1", so a name with spaces or
    // parentheses can't shift the fields.
    std::string_view const rest = line.substr(name_end + 1);
    constexpr std::string_view SEPARATORS = " \n";
    size_t at = 0;
    // Fields 3 to 22 make 20 entries: the state comes first, the start time last, and later fields
    // are ignored.
    while (fields.size() < 20 && (at = rest.find_first_not_of(SEPARATORS, at)) != std::string_view::npos) {
        // min turns npos into the end of the text when no separator follows the last word.
        auto const end = std::min(rest.find_first_of(SEPARATORS, at), rest.size());
        fields.push_back(rest.substr(at, end - at));
        at = end;
    }
    if (fields.size() < 20 || fields.front().size() != 1)
        return std::nullopt;
    std::string_view const start = fields.back();
    uint64_t start_time = 0;
    auto const [end, failure] = std::from_chars(start.data(), start.data() + start.size(), start_time);
    // Overflow sets the failure code, and the end check rejects digits followed by something else,
    // such as "12x".
    if (failure != std::errc() || end != start.data() + start.size())
        return std::nullopt;
    return ProcessStat { fields.front().front(), start_time };
}

std::optional<ProcessStat> process_stat(std::string const& pid)
{
    // The line is a few hundred bytes.
    constexpr size_t MAX_STAT_BYTES = 4096;
    // Any read failure gives an empty result, so a process that has ended looks the same as a file
    // that can't be read.
    auto const line = read_regular_file("/proc/" + pid + "/stat", MAX_STAT_BYTES);
    return line ? parse_process_stat(line.value()) : std::nullopt;
}

Expected<Done, std::string> make_directories(std::string const& folder)
{
    if (folder.empty())
        return Done {};
    if (folder.find('\0') != std::string::npos)
        return system_error_text(EINVAL);
    // Ends the recursion at the nearest existing folder; a link to a folder counts as one.
    if (auto const status = file_status(folder)) {
        if (S_ISDIR(status->st_mode))
            return Done {};
        return system_error_text(EEXIST);
    }
    std::string parent = folder;
    // Without this the last slash of "/w/a/b/" would be the trailing one, and the parent would
    // come out as "/w/a/b" instead of "/w/a".
    while (parent.size() > 1 && parent.ends_with('/'))
        parent.pop_back();
    if (size_t const slash = parent.rfind('/'); slash != std::string::npos && slash > 0) {
        parent.resize(slash);
        TRY(make_directories(parent));
    }
    // EEXIST is accepted because another process may create the folder after the check above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return system_error_text(errno);
    return Done {};
}

Expected<Done, std::string> ensure_private_folder(std::string const& folder)
{
    // Creates only the last component, so the parent must exist. An existing entry is no success
    // yet; the checks below decide.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return system_error_text(errno);
    struct stat facts { };
    // lstat describes a link itself, so a link to a suitable folder is refused too. The mask 07777
    // includes the set-id and sticky bits, so mode 01700 also fails.
    if (::lstat(folder.c_str(), &facts) != 0)
        return system_error_text(errno);
    if (!S_ISDIR(facts.st_mode) || facts.st_uid != ::getuid() || (facts.st_mode & 07777) != 0700)
        return folder + " is not a private folder of this user (a folder, not a link, owned by this user, mode 0700)";
    return Done {};
}

FileDescriptor::~FileDescriptor()
{
    // A negative value means that nothing was opened, as after a failed open in read_regular_file.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace lumvexa::cli
