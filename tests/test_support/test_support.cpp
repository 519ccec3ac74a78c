/*
 * Puts files, file times and environment variables into a known state for one test, through
 * std::filesystem and POSIX calls. TempDir and ScopedEnv undo their work in their destructors, so
 * nested objects unwind in reverse order. ScopedEnv changes the environment of the whole process,
 * which other threads see too.
 */
#include "test_support/test_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumvexa::testing {

TempDir::TempDir()
    : TempDir(fs::temp_directory_path())
{
}

TempDir::TempDir(fs::path const& parent)
{
    std::string pattern = (parent / "lumvexa-test-XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string, so `pattern` names the real folder
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // Links in the parent are resolved here, so paths built from m_path match other resolved
    // paths.
    m_path = fs::canonical(pattern);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests may leave read-only folders behind; give permission back before removing.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Permission is added while the iterator stands on the folder, before increment descends
        // into it. Links are skipped because fs::permissions follows them and would change a
        // target elsewhere.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ignored);
}

void write_text(fs::path const& path, std::string_view content)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed open ends here too, since writing to an unopened stream sets its error state.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void write_program(fs::path const& path, std::string_view content)
{
    write_text(path, content);
    fs::permissions(path, fs::perms::owner_all);
}

std::string read_text(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    // A file that cannot be opened gives an empty string, just like an empty file.
    buffer << in.rdbuf();
    return buffer.str();
}

void set_mtime(fs::path const& path, int64_t seconds, int64_t nanoseconds)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = seconds;
    times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat failed on " + path.string());
}

ScopedEnv::ScopedEnv(char const* name, std::optional<std::string> value)
    : m_name(name)
{
    // The old value is copied because setenv may invalidate the pointer from getenv. An empty
    // m_old means the variable was unset, which differs from set to "".
    if (char const* old = std::getenv(name))
        m_old = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds deadline)
{
    auto const end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        // The condition is tested before the clock, so even a zero deadline gets one try. With 25
        // ms, tries fall at about 0, 10, 20 and 30 ms.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

fs::path golden_dir()
{
#ifdef LUMVEXA_GOLDEN_DIR
    return LUMVEXA_GOLDEN_DIR;
#else
    // Without the build macro the path is empty, which callers have to check for.
    return {};
#endif
}

} // namespace lumvexa::testing
