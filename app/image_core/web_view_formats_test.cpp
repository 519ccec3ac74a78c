#include "image_core/web_view_formats.h"

#include "core/files.h"
#include "image_core/bitmap_headers.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumvexa::image_core {
namespace {

using namespace lumvexa::testing;

// The icon's largest image is shown; of equal ones the deepest, of equal ones the first; an edge
// stored as 0 is 256.
TEST(BitmapHeaders, AnIconShowsItsLargestDeepestImage)
{
    TempDir const dir;
    std::string const png = "\x89PNG\r\n\x1a\n";
    std::string const dib = bmp_of_one_colour(40, false, 4, 4, 0, 0, 0).substr(14);
    struct Case {
        char const* name;
        std::vector<IconImage> images;
        uint16_t shown;
    };
    Case const cases[] = {
        { "deepest", { { 16, 16, 32, png }, { 32, 32, 8, dib }, { 32, 32, 32, png }, { 32, 32, 32, dib } }, 2 },
        { "largest first", { { 0, 0, 32, dib }, { 48, 48, 32, png } }, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir / "icon.ico", icon_of(c.images));
        auto const file = open_regular_file(dir / "icon.ico");
        ASSERT_TRUE(file);
        auto const entry = shown_icon_entry(file->get());
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->index, c.shown);
        EXPECT_EQ(entry->png, c.images[c.shown].data == png);
        EXPECT_EQ(entry->dib.size, entry->png ? 0u : 40u);
    }
    write_text(dir / "cut.ico", icon_of({ { 16, 16, 32, png } }).substr(0, 20));
    auto const cut = open_regular_file(dir / "cut.ico");
    ASSERT_TRUE(cut);
    EXPECT_FALSE(shown_icon_entry(cut->get()));
}

// What the golden table below does not hold: headers cut short, content of no format, and an icon
// whose shown image is a bitmap the web view reads otherwise.
TEST(WebViewFormats, CopiesWhatItCannotTell)
{
    TempDir const dir;
    write_text(dir / "cut.bmp", bmp_of_3x2().substr(0, 20));
    write_text(dir / "cut.ico", icon_of({ { 4, 4, 24, bmp_of_3x2().substr(14) } }).substr(0, 30));
    write_text(dir / "v3.ico", icon_of({ { 4, 4, 32, bmp_of_one_colour(56, true, 4, 4, 0, 0, 0).substr(14) } }));
    write_text(dir / "text.png", "not an image at all");
    for (auto const* name : { "cut.bmp", "cut.ico", "v3.ico", "text.png" }) {
        SCOPED_TRACE(name);
        auto const file = open_regular_file(dir / name);
        ASSERT_TRUE(file);
        EXPECT_FALSE(web_view_decodes(file->get()));
    }
}

// One file per format and header variant, from the fixtures of the end-to-end tests; the golden
// table holds what the real web view makes of each, which test_web_view_formats checks against it.
TEST(WebViewFormats, AgreesWithWhatTheWebViewWasSeenToDecode)
{
    TempDir const dir;
    auto const command = "/usr/bin/python3 " + std::string(LUMVEXA_SOURCE_DIR) + "/tests/e2e/image_variants.py " + dir.path().string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto const table = nlohmann::json::parse(read_text(golden_dir() / "web-view-formats.json"));
    size_t files = 0;
    for (auto const& entry : fs::directory_iterator(dir.path())) {
        auto const name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        ASSERT_TRUE(table.contains(name));
        auto const file = open_regular_file(entry.path());
        ASSERT_TRUE(file);
        EXPECT_EQ(web_view_decodes(file->get()), table[name].get<bool>());
    }
    EXPECT_EQ(files, table.size());
}

} // namespace
} // namespace lumvexa::image_core
