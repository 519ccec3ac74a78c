/*
 * Checks reading a URI list and building the page's payload, with neither a window nor a real
 * drag.
 */
#include "host/file_drop.h"

#include <gtest/gtest.h>

namespace lumvexa::host {
namespace {

TEST(FileDrop, LocalPathsOfAUriList)
{
    char const* uris[] = {
        "file:///home/a/photo%201.png",
        "https://example.com/x.png",
        "file:///tmp/%E5%9B%BE/b.jpg",
        "not a uri",
        nullptr,
    };
    // The https entry and the malformed one are skipped without ending the list, and percent
    // escapes come out decoded.
    EXPECT_EQ(paths_from_uris(uris), (std::vector<std::string> { "/home/a/photo 1.png", "/tmp/图/b.jpg" }));
    EXPECT_TRUE(paths_from_uris(nullptr).empty());
}

TEST(FileDrop, PayloadForThePage)
{
    EXPECT_EQ(file_drag_payload({ FileDrag::Kind::Drop, 200, 100.5, { "/a.png" } }),
        Json::parse(R"({"kind":"drop","x":200,"y":100.5,"paths":["/a.png"]})"));
    EXPECT_EQ(file_drag_payload({ FileDrag::Kind::Enter, 2, 4, {} })["kind"], "enter");
}

} // namespace
} // namespace lumvexa::host
