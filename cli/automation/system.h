#pragma once

// Small wrappers over the system calls the tool uses, reporting errors as text.

#include "automation/expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace lumvexa::cli {

// The system's description of `code` followed by " (os error <code>)".
[[nodiscard]] std::string system_error_text(int code);

// The current working directory, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> current_directory();

// `path` joined to the current directory unless it is absolute (unchanged when that cannot be read).
[[nodiscard]] std::string absolute_path(std::string const& path);

// Joins with one "/" unless `base` is empty or already ends with one.
[[nodiscard]] std::string join_path(std::string_view base, std::string_view name);

enum class LeadingDot {
    Drop,
    Keep,
};

// The components of a path: separators that repeat or end it name none, and neither do "." parts
// (but a first one with LeadingDot::Keep).
[[nodiscard]] std::vector<std::string_view> path_components(std::string_view path, LeadingDot leading_dot = LeadingDot::Drop);

// The last component of a path, trailing "/" and "." ignored; the whole text when there is none.
[[nodiscard]] std::string display_name(std::string_view path);

// The status of what `path` names, links followed; nothing when it cannot be read (a path holding
// NUL names nothing).
[[nodiscard]] std::optional<struct stat> file_status(std::string const& path);

// What a line of /proc/<pid>/stat tells of its process: its state letter (field 3; 'Z' for a
// zombie) and when it started (field 22, in clock ticks after boot), which tells it apart from a
// later process given the same id. The command name before them may hold spaces and parentheses.
struct ProcessStat {
    char state { 0 };
    uint64_t start_time { 0 };

    bool operator==(ProcessStat const&) const = default;
};

// Nothing when `line` is not such a line.
[[nodiscard]] std::optional<ProcessStat> parse_process_stat(std::string_view line);

// What the system tells of the process `pid` ("self": this one); nothing when there is none.
[[nodiscard]] std::optional<ProcessStat> process_stat(std::string const& pid);

// Writes every byte to `fd`, resuming after signals.
Expected<Done, std::string> write_all(int fd, std::string_view bytes);

// Reads the whole of the regular file `path`, of at most `max_bytes`: never through a link (in its
// last component), nor waiting on a FIFO or device. Fails with the system error's text, or for
// anything else than a regular file with "Not a regular file.", for a larger file with "File is
// larger than <max_bytes> bytes.".
Expected<std::string, std::string> read_regular_file(std::string const& path, size_t max_bytes);

// Creates `folder` and its missing ancestors with mode 0700; an existing folder is fine.
Expected<Done, std::string> make_directories(std::string const& folder);

// Creates `folder` (mode 0700; its parent must exist) unless present, and checks the folder itself,
// not following a link: a folder of this user with mode 0700. The error names what is wrong.
Expected<Done, std::string> ensure_private_folder(std::string const& folder);

// Owns a file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    int release()
    {
        int const fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace lumvexa::cli
