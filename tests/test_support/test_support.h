#pragma once

// Small helpers shared by the unit tests: a temporary folder per test, files with given content and
// times, and environment variables set for one scope.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it at scope end.
class TempDir {
public:
    // A new folder in the system's temporary folder, or in `parent`.
    TempDir();
    explicit TempDir(fs::path const& parent);
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    fs::path const& path() const { return m_path; }
    fs::path operator/(std::string_view name) const { return m_path / name; }

private:
    fs::path m_path;
};

// Writes `content` to `path`, creating parent folders.
void write_text(fs::path const& path, std::string_view content);
[[nodiscard]] std::string read_text(fs::path const& path);
// Writes `content` to `path` as a program that only its owner may read, change and run.
void write_program(fs::path const& path, std::string_view content);

// Sets the modification (and access) time of `path` itself, links not followed.
void set_mtime(fs::path const& path, int64_t seconds, int64_t nanoseconds = 0);

// Sets (or, with nothing, unsets) an environment variable until scope end.
class ScopedEnv {
public:
    ScopedEnv(char const* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Polls `condition` until it holds (true) or `deadline` has passed (false): for work that another
// thread does later, however busy the machine.
[[nodiscard]] bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds deadline = std::chrono::seconds(60));

// A folder of shared golden files (request, handoff, ACK) read by both programs' tests.
[[nodiscard]] fs::path golden_dir();

} // namespace lumvexa::testing
