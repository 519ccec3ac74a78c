/*
 * Checks the session file's exact text, what the reader accepts and refuses, and how session and
 * snapshot files are written, replaced and removed. The plain tests work on text alone and derive
 * their inputs from one sample record. The tests built on the fixture touch the disk, with the
 * cache folder pointed at a temporary directory through an environment variable, so they need the
 * fixture in place before any path is asked for.
 */
#include "commands/pin/pin_session.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// The quotes and the accented letters exercise escaping, focus differs from its default so that a
// lost value shows up, and created_at needs more than 32 bits.
PinSession sample()
{
    return PinSession {
        .pin_id = "1765000000000000000-42",
        .snapshot_path = "/photos/été \"1\".jpg",
        .source_kind = "single",
        .source_title = "été \"1\".jpg",
        .initial_width = 480,
        .initial_height = 360,
        .captured_css_width = 4000,
        .captured_css_height = 3000,
        .snapshot_pixel_width = 4000,
        .snapshot_pixel_height = 3000,
        .initial_opacity = 1,
        .always_on_top = true,
        .focus = false,
        .created_at = 1765000000000,
    };
}

// The order of the members matters: env reads the path of cache, so cache must be built first, and
// it is destroyed last.
struct PinSessionFiles : ::testing::Test {
    TempDir cache;
    ScopedEnv env { "LUMVEXA_CACHE_DIR", cache.path().string() };
};

TEST(PinSession, SanitizesIds)
{
    EXPECT_EQ(sanitize_pin_id("../../state"), "state");
    EXPECT_EQ(sanitize_pin_id("ab!"), "ab");
    EXPECT_EQ(sanitize_pin_id("a_b-9Z"), "a_b-9Z");
    EXPECT_EQ(sanitize_pin_id("é/"), "");
}

TEST(PinSession, FileFormat)
{
    // The accented letters stay as they are while quotes are escaped, and the opacity of 1 is
    // written as 1.0 because the field is a double.
    EXPECT_EQ(format_pin_session(sample()),
        "{\n"
        "  \"pinId\": \"1765000000000000000-42\",\n"
        "  \"snapshotPath\": \"/photos/été \\\"1\\\".jpg\",\n"
        "  \"sourceKind\": \"single\",\n"
        "  \"sourceTitle\": \"été \\\"1\\\".jpg\",\n"
        "  \"initialWidth\": 480,\n"
        "  \"initialHeight\": 360,\n"
        "  \"capturedCssWidth\": 4000,\n"
        "  \"capturedCssHeight\": 3000,\n"
        "  \"snapshotPixelWidth\": 4000,\n"
        "  \"snapshotPixelHeight\": 3000,\n"
        "  \"initialOpacity\": 1.0,\n"
        "  \"alwaysOnTop\": true,\n"
        "  \"focus\": false,\n"
        "  \"createdAt\": 1765000000000\n"
        "}");
    // A fraction with no exact binary form must be printed short and still read back as the same
    // double.
    auto with_opacity = sample();
    with_opacity.initial_opacity = 1.7;
    EXPECT_NE(format_pin_session(with_opacity).find("\"initialOpacity\": 1.7,"), std::string::npos);
    EXPECT_EQ(parse_pin_session(format_pin_session(with_opacity)).value(), with_opacity);
}

TEST(PinSession, Reader)
{
    auto const text = format_pin_session(sample());
    // Changes the first match in a fresh copy, so the cases do not affect each other. The searched
    // text must occur in the sample: a failed find would make replace throw.
    auto replaced = [&](std::string_view from, std::string_view to) {
        auto copy = text;
        copy.replace(copy.find(from), from.size(), to);
        return copy;
    };

    auto const without_focus = parse_pin_session(replaced("  \"focus\": false,\n", ""));
    ASSERT_TRUE(without_focus) << without_focus.error();
    EXPECT_TRUE(without_focus->focus);
    // An unknown key is skipped even when its value is nested.
    EXPECT_TRUE(parse_pin_session(replaced("\"pinId\"", "\"extra\": [1, {}],\n  \"pinId\"")));
    EXPECT_TRUE(parse_pin_session(text + " \r\n\t"));
    // A whole number is accepted as opacity, unlike the reverse case of a fraction given as a
    // size.
    EXPECT_TRUE(parse_pin_session(replaced("1.0", "1")));

    struct Broken {
        char const* name;
        std::string text;
    };
    // Each entry spoils one thing in a valid text, so a refusal can be traced to that change.
    // 4294967296 is one above the largest size, and 4e2 is refused although it equals 400, because
    // an exponent makes it a floating-point number.
    Broken const broken[] = {
        { "fraction", replaced("\"initialWidth\": 480", "\"initialWidth\": 640.5") },
        { "negative", replaced("\"initialWidth\": 480", "\"initialWidth\": -1") },
        { "too large", replaced("\"initialWidth\": 480", "\"initialWidth\": 4294967296") },
        { "exponent", replaced("\"initialWidth\": 480", "\"initialWidth\": 4e2") },
        { "null opacity", replaced("1.0", "null") },
        { "second pinId", replaced("\"sourceKind\"", "\"pinId\": \"b\",\n  \"sourceKind\"") },
        { "missing key", replaced("  \"alwaysOnTop\": true,\n", "") },
        { "text after", text + " x" },
        { "not an object", "[1]" },
        { "string flag", replaced("\"alwaysOnTop\": true", "\"alwaysOnTop\": \"true\"") },
        { "negative createdAt", replaced("\"createdAt\": 1765000000000", "\"createdAt\": -1") },
    };
    for (auto const& b : broken)
        EXPECT_FALSE(parse_pin_session(b.text)) << b.name;
}

TEST_F(PinSessionFiles, WriteReadDelete)
{
    // The call must succeed and hold an empty optional: value() unwraps the result, and the
    // expectation looks at the optional inside.
    EXPECT_FALSE(read_pin_session(sample().pin_id).value());
    ASSERT_TRUE(write_pin_session(sample()));
    auto const path = cache / "pin-sessions" / "1765000000000000000-42.json";
    EXPECT_EQ(read_text(path), format_pin_session(sample()));
    EXPECT_EQ(read_pin_session("1765000000000000000-42!").value(), sample()); // dropped characters name the same file

    // These ids sanitize to nothing, so reading finds no record and deleting must leave the
    // existing one alone.
    for (auto const* empty : { "", "/", "é" }) {
        EXPECT_FALSE(read_pin_session(empty).value());
        delete_pin_session(empty);
    }
    EXPECT_TRUE(fs::exists(path));
    delete_pin_session(sample().pin_id);
    EXPECT_FALSE(fs::exists(path));
    delete_pin_session(sample().pin_id); // a missing file is no error

    // Here the result itself must be an error. The folder passes the stat but is no regular file,
    // and the text "{" is read but does not parse.
    fs::create_directories(cache / "pin-sessions" / "folder.json");
    EXPECT_FALSE(read_pin_session("folder"));
    write_text(cache / "pin-sessions" / "bad.json", "{");
    EXPECT_FALSE(read_pin_session("bad"));
}

TEST_F(PinSessionFiles, Snapshots)
{
    // The twelve base64 characters, one of them padding, stand for the eight bytes compared below;
    // the "!" is dropped from the file name.
    auto const saved = save_pin_snapshot("ab!", "data:image/png;base64,iVBORw0KGgo=");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(fs::path(*saved), cache / "pin-snapshots" / "ab.png");
    EXPECT_EQ(read_text(*saved), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(read_text(save_pin_snapshot("ab", "data:image/png;base64,").value()), ""); // replaced whole

    // Both arguments are bad, and the id's error is the one reported because the id is checked
    // first.
    EXPECT_EQ(save_pin_snapshot("é", "nonsense").error(), "Invalid pin id");
    EXPECT_EQ(save_pin_snapshot("ab", "data:image/PNG;base64,AAAA").error(), "Pin snapshot must be a PNG data URL");
    EXPECT_EQ(save_pin_snapshot("ab", "data:image/jpeg;base64,AAAA").error(), "Pin snapshot must be a PNG data URL");
    // The decoder is strict: missing padding fails, and so does a line break inside the payload.
    EXPECT_FALSE(save_pin_snapshot("ab", "data:image/png;base64,iVBORw0KGgo"));
    EXPECT_FALSE(save_pin_snapshot("ab", "data:image/png;base64,iVBO\nRw0KGgo="));
}

TEST_F(PinSessionFiles, SnapshotsAreDeletedOnlyInsideTheirFolders)
{
    TempDir elsewhere;
    auto const photo = elsewhere / "photo.png";
    write_text(photo, "photo");
    auto const snapshot = cache / "pin-snapshots" / "a.png";
    auto const clipboard = cache / "clipboard" / "clipboard-1.png";
    // Shares the leading characters of "pin-snapshots", so a plain text prefix test would wrongly
    // take it for a file inside that folder.
    auto const neighbour = cache / "pin-snapshots-old" / "a.png";
    auto const link = cache / "pin-snapshots" / "link.png";
    write_text(snapshot, "s");
    write_text(clipboard, "c");
    write_text(neighbour, "n");
    // Must follow the write of the snapshot, since creating a link does not create its folder.
    fs::create_symlink(photo, link);

    delete_pin_snapshot(photo.string());
    delete_pin_snapshot(neighbour.string());
    delete_pin_snapshot(link.string()); // resolves outside: the link and the photo stay
    // Starts inside the folder as text but resolves to the neighbour, which must stay.
    delete_pin_snapshot((cache / "pin-snapshots" / ".." / "pin-snapshots-old" / "a.png").string());
    delete_pin_snapshot((cache / "pin-snapshots").string());
    delete_pin_snapshot((cache / "pin-snapshots" / "missing.png").string());
    EXPECT_TRUE(fs::exists(photo));
    EXPECT_TRUE(fs::exists(neighbour));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_directory(cache / "pin-snapshots"));

    // The positive cases: one file from each of the two folders goes, the second through a path
    // that needs its "." resolved.
    delete_pin_snapshot(snapshot.string());
    delete_pin_snapshot((cache / "clipboard" / "." / "clipboard-1.png").string());
    EXPECT_FALSE(fs::exists(snapshot));
    EXPECT_FALSE(fs::exists(clipboard));
}

} // namespace
} // namespace lumvexa
