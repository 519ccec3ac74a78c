/*
 * Splits a path into views of the caller's text, with one walker behind the four public functions
 * so that they agree on which separators and "." components count. Nothing is copied: the views
 * handed back point into the argument and are valid only as long as its text.
 */
#include "core/path_text.h"

namespace lumvexa {

namespace {

// Calls `visit(component)` for each component in order; stops early when it answers false.
template<typename Visit>
void for_each_component(std::string_view path, Visit visit)
{
    size_t i = 0;
    if (!path.empty() && path.front() == '/') {
        if (!visit(path.substr(0, 1)))
            return;
        i = 1;
    }
    bool first = true;
    while (i < path.size()) {
        size_t const end = std::min(path.find('/', i), path.size());
        auto const name = path.substr(i, end - i);
        // The walk of "/./a" begins at 1, so its "." is dropped; "./a" begins at 0 and gives "."
        // and "a".
        bool const leading_dot = first && i == 0 && name == ".";
        if (!name.empty() && (name != "." || leading_dot)) {
            if (!visit(name))
                return;
        }
        first = false;
        i = end + 1;
    }
}

} // namespace

std::vector<std::string_view> path_components(std::string_view path)
{
    std::vector<std::string_view> components;
    for_each_component(path, [&](std::string_view component) {
        components.push_back(component);
        return true;
    });
    return components;
}

std::optional<std::string_view> path_file_name(std::string_view path)
{
    std::optional<std::string_view> last;
    for_each_component(path, [&](std::string_view component) {
        last = component;
        return true;
    });
    if (!last || *last == "/" || *last == "." || *last == "..")
        return std::nullopt;
    return last;
}

std::optional<std::string_view> path_parent(std::string_view path)
{
    auto const components = path_components(path);
    if (components.empty() || components.back() == "/")
        return std::nullopt;
    if (components.size() == 1)
        return path.substr(0, 0);
    auto const& previous = components[components.size() - 2];
    // The components are views into `path`, so pointer distance gives the cut: in "/a//b" the
    // component "a" starts at 1 with size 1, and 2 characters are kept.
    return path.substr(0, static_cast<size_t>(previous.data() + previous.size() - path.data()));
}

bool path_starts_with(std::string_view path, std::string_view prefix)
{
    auto const wanted = path_components(prefix);
    size_t matched = 0;
    for_each_component(path, [&](std::string_view component) {
        // An empty prefix stops here at once with 0 matched of 0 wanted, so it leads any path.
        if (matched == wanted.size() || component != wanted[matched])
            return false;
        ++matched;
        return true;
    });
    return matched == wanted.size();
}

} // namespace lumvexa
