/*
 * Pins down the text helpers and the path functions of core/path_text.h with small tables of input
 * and expected output. The path cases are plain strings and need no files on disk.
 */
#include "core/path_text.h"
#include "core/text.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

TEST(Text, LossyUtf8ReplacesEachMaximalInvalidPart)
{
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // Some literals are split because a hex escape swallows every hex digit after it, and "a" and
    // "b" are such digits. In the surrogate row ED does not accept A0 as its second byte, so each
    // of the three bytes is replaced alone. F4 90 fails likewise, being above U+10FFFF.
    Case const cases[] = {
        { "plain", "plain" },
        { "caf\xc3\xa9", "caf\xc3\xa9" },
        { "a\xff"
          "b",
            "a\xef\xbf\xbd"
            "b" },
        { "\xe2\x82", "\xef\xbf\xbd" }, // a truncated sequence is one replacement
        { "\xe2\x82"
          "a",
            "\xef\xbf\xbd"
            "a" },
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // surrogates: three
        { "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80" },
    };
    for (auto const& [bytes, text] : cases) {
        // Names the failing row in the test output.
        SCOPED_TRACE(bytes);
        EXPECT_EQ(to_utf8_lossy(bytes), text);
    }
}

TEST(Text, UnicodeLowerCase)
{
    EXPECT_EQ(to_lower_unicode("IMG_01.PNG"), "img_01.png");
    EXPECT_EQ(to_lower_unicode("\xc3\x84rger"), "\xc3\xa4rger");                                           // Ä
    // Two bytes become three here, so callers cannot count on the length staying the same.
    EXPECT_EQ(to_lower_unicode("\xc4\xb0"), "i\xcc\x87");                                                  // İ: i + dot above
    // The same capital sigma maps to two letters: one form at the end of a word, another at its
    // start.
    EXPECT_EQ(to_lower_unicode("\xce\x9f\xce\xa3 \xce\xa3\xce\x9f"), "\xce\xbf\xcf\x82 \xcf\x83\xce\xbf"); // final sigma
    EXPECT_EQ(to_lower_unicode("\xef\xbc\xa1"), "\xef\xbd\x81");                                           // full-width A
}

TEST(Text, FillInReplacesTheNamedPlacesOnly)
{
    // The multi-byte sign between the places must come through untouched.
    EXPECT_EQ(fill_in("{width} × {height} px", { { "width", "16001" }, { "height", "16000" } }), "16001 × 16000 px");
    EXPECT_EQ(fill_in("{a}{a}", { { "a", "x" } }), "xx");
    // Unknown names, lone and unclosed braces stay; a value is never read as a place.
    EXPECT_EQ(fill_in("{other} {} {{a}} {a", { { "a", "{a}" } }), "{other} {} {{a}} {a");
    EXPECT_EQ(fill_in("", { { "a", "x" } }), "");
}

TEST(PathText, ComponentsAndFileName)
{
    using List = std::vector<std::string_view>;
    // Repeated and trailing slashes vanish, and so does a "." after the first component. A leading
    // "." stays, as does "..", which is not resolved. The root is a component of its own.
    EXPECT_EQ(path_components("a//b/./c/"), (List { "a", "b", "c" }));
    EXPECT_EQ(path_components("/"), (List { "/" }));
    EXPECT_EQ(path_components("//x"), (List { "/", "x" }));
    EXPECT_EQ(path_components("./a/."), (List { ".", "a" }));
    EXPECT_EQ(path_components("/a/b/.."), (List { "/", "a", "b", ".." }));
    EXPECT_EQ(path_components(""), List {});

    struct Case {
        std::string_view path;
        std::optional<std::string_view> name;
    };
    // A trailing slash or "/." does not hide the name before it. The root, the empty path, "." and
    // a final ".." have no name.
    Case const cases[] = {
        { "/a/photo.jpg", "photo.jpg" },
        { "photo.jpg/", "photo.jpg" },
        { "a/b/.", "b" },
        { "/", std::nullopt },
        { "", std::nullopt },
        { ".", std::nullopt },
        { "a/..", std::nullopt },
    };
    for (auto const& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(path_file_name(path), name);
    }
}

TEST(PathText, Parent)
{
    struct Case {
        std::string_view path;
        std::optional<std::string_view> parent;
    };
    // No parent and an empty parent differ: "/" has none, while the single relative name "photos"
    // has "". The parent of "/a/b/.." is "/a/b", since only the last component is taken off.
    Case const cases[] = {
        { "/", std::nullopt },
        { "", std::nullopt },
        { "//", std::nullopt },
        { "/Users", "/" },
        { "/Users/me/Pictures/", "/Users/me" },
        { "/a//b", "/a" },
        { "photos", "" },
        { "a/b", "a" },
        { "/a/b/..", "/a/b" },
        { "./a", "." },
        { "a/./b", "a" },
    };
    for (auto const& [path, parent] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(path_parent(path), parent);
    }
}

TEST(PathText, StartsWithComparesWholeComponents)
{
    EXPECT_TRUE(path_starts_with("/a/b", "/a/b"));
    EXPECT_TRUE(path_starts_with("/a/b/c", "/a/b/"));
    EXPECT_TRUE(path_starts_with("/a//b/c", "/a/b"));
    // The text "/a/b" is a prefix of "/a/bc", but the component "b" is not equal to "bc".
    EXPECT_FALSE(path_starts_with("/a/bc", "/a/b"));
    EXPECT_FALSE(path_starts_with("/a", "/a/b"));
    EXPECT_TRUE(path_starts_with("/x", "/"));
    EXPECT_FALSE(path_starts_with("x", "/"));
    // An empty prefix has no components to compare, so it matches.
    EXPECT_TRUE(path_starts_with("anything", ""));
}

} // namespace
} // namespace lumvexa
