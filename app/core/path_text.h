#pragma once

// Paths taken apart as text, without touching the file system.

#include <optional>
#include <string_view>
#include <vector>

namespace lumvexa {

// A path with an embedded NUL byte names no file: the system calls would see a shorter path.
[[nodiscard]] inline bool has_embedded_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The components of `path`: "/" first for an absolute path, then the names between separators.
// Repeated and trailing separators count as one; a "." is kept only at the very start of a relative
// path; ".." is kept. "a//b/./c/" gives a, b, c; "/" gives "/"; "" gives nothing.
[[nodiscard]] std::vector<std::string_view> path_components(std::string_view path);

// The last component when it is a name: nothing for the root, the empty path, "." or a path that
// ends in "..". Trailing separators and "." components are ignored ("a/b/." gives "b").
[[nodiscard]] std::optional<std::string_view> path_file_name(std::string_view path);

// The text of `path` up to the end of its second-to-last component (trailing separators and "."
// components not included): "/" for "/Users", "" for "photos", "/a" for "/a//b". Nothing when the
// path has no components or its last one is the root.
[[nodiscard]] std::optional<std::string_view> path_parent(std::string_view path);

// Whether the components of `prefix` are the first components of `path` ("/a/b" leads "/a/b/c",
// not "/a/bc").
[[nodiscard]] bool path_starts_with(std::string_view path, std::string_view prefix);

} // namespace lumvexa
