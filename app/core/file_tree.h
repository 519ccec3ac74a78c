#pragma once

// Walking and removing folder trees without ever following a symbolic link.
// Thread-safe; touches no GTK.

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace lumvexa {

namespace fs = std::filesystem;

// Hands every entry below `folder` that is not a folder to `visit`, with its own metadata, depth
// first and in the order the system lists them. Links are entries of their own and are never
// followed, `folder` itself included. Folders and entries that cannot be read are skipped.
using FileVisitor = std::function<void(fs::path const& path, struct stat const& info)>;
void walk_files(fs::path const& folder, FileVisitor const& visit);

// Removes `path` and, when it is a folder, everything below it; a link is removed as a link and
// its target is left alone. Whatever cannot be removed stays. Returns whether `path` is gone.
bool remove_tree(fs::path const& path);

} // namespace lumvexa
