/*
 * Checks the mode words, the exact bytes of natural keys, and the order that each mode produces.
 * The name tests work on plain strings without creating files; the time and size tests build files
 * and links in a temporary folder. Inputs with equal keys are given in an order that would show if
 * the sort were not stable.
 */
#include "commands/scanner/sort_order.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::set_mtime;
using testing::TempDir;
using testing::write_text;

// Given a folder, joins the names to it for sorting and strips it again afterwards. The stripping
// works on text alone, so links keep their own names and missing files cause no trouble.
std::vector<std::string> sorted(std::vector<std::string> const& names, SortMode mode, fs::path const& folder = {})
{
    std::vector<fs::path> paths;
    for (auto const& name : names)
        paths.push_back(folder.empty() ? fs::path(name) : folder / name);
    sort_paths_by_mode(paths, mode);
    std::vector<std::string> result;
    for (auto const& path : paths)
        result.push_back(folder.empty() ? path.string() : path.lexically_relative(folder).string());
    return result;
}

using Names = std::vector<std::string>;

TEST(SortOrder, ModeWords)
{
    EXPECT_EQ(parse_sort_mode("name"), SortMode::Name);
    EXPECT_EQ(parse_sort_mode("modified"), SortMode::Modified);
    EXPECT_EQ(parse_sort_mode("size"), SortMode::Size);
    // Matching is exact: other case, a trailing space or an empty word all select natural order.
    for (auto const* word : { "natural", "", "Name", "SIZE", "name ", "random" })
        EXPECT_EQ(parse_sort_mode(word), SortMode::Natural) << word;
}

TEST(SortOrder, NaturalKey)
{
    using namespace std::string_literals;
    // The literals are split after each NUL because digits following "\0" would be read as part of
    // the escape. The s suffix keeps the text beyond the NUL.
    EXPECT_EQ(natural_name_key("img2.png"), "img\0"s
                                            "00000000000000000002\0"s
                                            ".png\0"s);
    EXPECT_EQ(natural_name_key("007"), natural_name_key("7"));
    // Twenty-one nines do not fit in 64 bits, so they count as 0.
    EXPECT_EQ(natural_name_key(std::string(21, '9') + ".png"), natural_name_key("0.png"));
    // Also 21 digits long, yet its value is 1: the value decides, not the number of digits.
    EXPECT_EQ(natural_name_key(std::string(20, '0') + "1"), natural_name_key("1"));
    // The largest value that fits, followed by the first that does not.
    EXPECT_EQ(natural_name_key("18446744073709551615"), "18446744073709551615\0"s);
    EXPECT_EQ(natural_name_key("18446744073709551616"), natural_name_key("0"));
    EXPECT_EQ(natural_name_key(""), "");
}

TEST(SortOrder, NaturalAndNameOrders)
{
    struct Case {
        Names input;
        Names natural;
        Names name;
    };
    // Each case lists the input, then the expected natural and name orders. The two cases with
    // "7.jpg" and "007.jpg" have equal natural keys, so natural order returns them as given, while
    // name order puts "007.jpg" first both times. In "photo 2.jpg" the space belongs to the text
    // run, so the shorter run "photo" of "photo10.jpg" comes first.
    Case const cases[] = {
        { { "img10.png", "img2.png" }, { "img2.png", "img10.png" }, { "img10.png", "img2.png" } },
        { { "IMG_10.jpg", "IMG_9.jpg" }, { "IMG_9.jpg", "IMG_10.jpg" }, { "IMG_10.jpg", "IMG_9.jpg" } },
        { { "7.jpg", "007.jpg" }, { "7.jpg", "007.jpg" }, { "007.jpg", "7.jpg" } },
        { { "007.jpg", "7.jpg" }, { "007.jpg", "7.jpg" }, { "007.jpg", "7.jpg" } },
        { { "a.jpg", "a1.jpg" }, { "a1.jpg", "a.jpg" }, { "a.jpg", "a1.jpg" } },
        { { "photo 2.jpg", "photo10.jpg" }, { "photo10.jpg", "photo 2.jpg" }, { "photo 2.jpg", "photo10.jpg" } },
        { { "a.png", "B.png" }, { "B.png", "a.png" }, { "B.png", "a.png" } },
        { { "alpha.png", "Zeta.png" }, { "Zeta.png", "alpha.png" }, { "Zeta.png", "alpha.png" } },
        { { "a2.jpg", "a10.jpg" }, { "a2.jpg", "a10.jpg" }, { "a10.jpg", "a2.jpg" } },
        // Full-width digits are text: U+FF12 (２) sorts after U+FF11 (１) by bytes, not by value.
        { { "\xef\xbc\x91\xef\xbc\x90.png", "\xef\xbc\x92.png" }, { "\xef\xbc\x91\xef\xbc\x90.png", "\xef\xbc\x92.png" }, { "\xef\xbc\x91\xef\xbc\x90.png", "\xef\xbc\x92.png" } },
        { { "x" + std::string(21, '9') + ".png", "x0.png" }, { "x" + std::string(21, '9') + ".png", "x0.png" }, { "x0.png", "x" + std::string(21, '9') + ".png" } },
        // Paths without a usable name go first; the folder part plays no role.
        { { "b/a.png", "/", "a/b.png", "x/.." }, { "/", "x/..", "b/a.png", "a/b.png" }, { "/", "x/..", "b/a.png", "a/b.png" } },
        { {}, {}, {} },
        { { "one.png" }, { "one.png" }, { "one.png" } },
    };
    for (auto const& c : cases) {
        // Calling front() on an empty vector is undefined, and one case has no input.
        SCOPED_TRACE(c.input.empty() ? "" : c.input.front());
        EXPECT_EQ(sorted(c.input, SortMode::Natural), c.natural);
        EXPECT_EQ(sorted(c.input, SortMode::Name), c.name);
    }
}

TEST(SortOrder, ModifiedAndSizeFollowLinksAndPutMissingFilesLast)
{
    TempDir dir;
    write_text(dir / "old.png", "12");
    write_text(dir / "new.png", "1");
    write_text(dir / "same-a.png", "123");
    // Same size and same time as same-a.png. The input names same-b first, so it must also come
    // first in both results.
    write_text(dir / "same-b.png", "123");
    write_text(dir / "big.png", "12345");
    write_text(dir / "target.png", "1234");
    // The relative target is resolved from the link's own folder. The link itself would have size
    // 10, the length of "target.png", and would then sort ahead of big.png; following it gives 4.
    fs::create_symlink("target.png", dir / "link.png");
    set_mtime(dir / "old.png", 1000);
    set_mtime(dir / "new.png", 3000, 5);
    set_mtime(dir / "same-a.png", 2000, 7);
    set_mtime(dir / "same-b.png", 2000, 7);
    // Shares the second 2000 with the two equal files, so only the nanoseconds, 8 against 7, put
    // it ahead of them.
    set_mtime(dir / "big.png", 2000, 8);
    set_mtime(dir / "target.png", 2500);
    set_mtime(dir / "link.png", 10); // the link's own time does not count

    // gone.png is never created. It stands first in the input, so ending up last cannot come from
    // the input order.
    Names const input { "gone.png", "same-b.png", "old.png", "link.png", "same-a.png", "new.png", "big.png" };
    EXPECT_EQ(sorted(input, SortMode::Modified, dir.path()),
        (Names { "new.png", "link.png", "big.png", "same-b.png", "same-a.png", "old.png", "gone.png" }));
    // The sizes behind this order are 5, 4, 3, 3, 2 and 1, then 0 for the missing file.
    EXPECT_EQ(sorted(input, SortMode::Size, dir.path()),
        (Names { "big.png", "link.png", "same-b.png", "same-a.png", "old.png", "new.png", "gone.png" }));
}

} // namespace
} // namespace lumvexa
