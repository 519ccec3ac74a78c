#include "automation/system.h"

#include <gtest/gtest.h>

namespace lumvexa::cli {
namespace {

TEST(DisplayName, LastComponent)
{
    std::pair<char const*, char const*> const rows[] = {
        { "/data/set/cat.png", "cat.png" },
        { "/data/set/", "set" },
        { "/data/set/.", "set" },
        { "/data/./set", "set" },
        { "/", "/" },
        { "", "" },
        { ".", "." },
        { "/a/..", "/a/.." },
        { "x", "x" },
        { "//", "//" },
    };
    for (auto const& [path, name] : rows)
        EXPECT_EQ(display_name(path), name) << path;
}

} // namespace
} // namespace lumvexa::cli
