/*
 * Finds the first thing that keeps a path from being used and returns it as a sentence, or nothing
 * when all checks pass. Both public functions let examine start scoped access and read the facts,
 * then check the kind of file, and ask for permission last. That order decides which sentence is
 * given when several would fit.
 */
#include "file_access/path_problem.h"

#include "core/path_text.h"
#include "file_access/image_file.h"
#include "file_access/security_scope.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace lumvexa {

namespace {

std::string naming(std::string_view reason, std::string const& path)
{
    return std::string(reason) + ": " + path;
}

// The facts of `path` in `facts`, or why there are none: `not_found`, or `not_readable` when a folder
// on the way may not be searched.
std::optional<std::string> examine(std::string const& path, struct stat& facts, std::string_view not_found, std::string_view not_readable)
{
    // stat would stop at the NUL and describe a different, shorter path.
    if (has_embedded_nul(path))
        return naming(not_found, path);
    (void)start_security_scoped_access(path);
    if (::stat(path.c_str(), &facts) == 0)
        return std::nullopt;
    // Failures other than EACCES count as not found, such as a parent that is a plain file.
    return naming(errno == EACCES ? not_readable : not_found, path);
}

} // namespace

std::optional<std::string> folder_path_problem(std::string const& path)
{
    constexpr std::string_view NOT_READABLE = "Folder not readable";
    struct stat facts;
    if (auto problem = examine(path, facts, "Folder not found", NOT_READABLE))
        return problem;
    if (!S_ISDIR(facts.st_mode))
        return naming("Not a folder", path);
    // Listing a folder needs read permission, and reaching its entries needs search permission.
    if (::access(path.c_str(), R_OK | X_OK) != 0)
        return naming(NOT_READABLE, path);
    return std::nullopt;
}

std::optional<std::string> image_path_problem(std::string const& path)
{
    constexpr std::string_view NOT_READABLE = "Image not readable";
    struct stat facts;
    if (auto problem = examine(path, facts, "Image not found", NOT_READABLE))
        return problem;
    if (!S_ISREG(facts.st_mode))
        return naming("Not a regular file", path);
    // The probe refuses folders and FIFOs too, so the check above must run first to give them
    // their own sentence.
    if (!probe_image_file(path))
        return naming("Unsupported image file", path);
    if (::access(path.c_str(), R_OK) != 0)
        return naming(NOT_READABLE, path);
    return std::nullopt;
}

} // namespace lumvexa
