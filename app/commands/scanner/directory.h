#pragma once

// A folder listing read in one pass: names with the type the listing reports, "." and ".." left
// out. The open handle stays usable for fstatat/openat relative to the folder.

#include "core/result.h"

#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvexa {

struct DirectoryEntry {
    std::string name;
    unsigned char type; // DT_* of the listing; DT_UNKNOWN when it reports none
};

class Directory {
public:
    // Opens `path` (links followed). Fails with the errno of the failed call.
    static std::optional<Directory> open(char const* path, int* error_code = nullptr);
    // Opens the entry `name` of the folder `parent` (links followed).
    static std::optional<Directory> open_at(Directory const& parent, char const* name, int* error_code = nullptr);

    int fd() const { return ::dirfd(m_dir.get()); }

    // Every entry in listing order; reading stops at the first failure.
    std::vector<DirectoryEntry> read_all();
    // Calls `visit(name, type)` for each entry until it answers true; answers whether one did.
    template<typename Visit>
    bool find(Visit visit)
    {
        while (dirent const* entry = next())
            if (visit(entry->d_name, entry->d_type))
                return true;
        return false;
    }

private:
    struct Closer {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    explicit Directory(DIR* dir)
        : m_dir(dir)
    {
    }
    dirent const* next();

    std::unique_ptr<DIR, Closer> m_dir;
};

// The failure of reading a folder: "<code>: <operation>: <system error text>", the code being
// "not_found", "permission_denied" or "scan_failed" as the errno `code` says.
[[nodiscard]] Error folder_error(std::string_view operation, int code);

// `folder` joined with `name`: one separator between them unless `folder` is empty or ends in one.
[[nodiscard]] std::string join_path(std::string_view folder, std::string_view name);

} // namespace lumvexa
