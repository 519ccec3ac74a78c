/*
 * Exercises the intake of outside paths against real files in temporary folders: sorting them,
 * listing folders, filtering launch arguments, queueing the result and saving the clipboard's
 * image. The path functions are called directly, while the queue and clipboard tests build an App
 * from fakes and check the answer before the queue or clipboard is attached. Tests with relative
 * paths change the current folder, which belongs to the whole process, and put it back before they
 * end.
 */
#include "commands/external_input/external_input.h"

#include "command_interface/app.h"
#include "commands/external_input/external_open.h"
#include "test_support/fake_host.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::FakeClipboard;
using testing::FakeEvents;
using testing::FakeWindows;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

using Texts = std::vector<std::string>;

// Members are built in order and destroyed in reverse, so `data` exists before the variable is
// pointed at it and outlives that setting.
struct IntakeFixture : ::testing::Test {
    TempDir data;
    ScopedEnv xdg { "XDG_DATA_HOME", data.path().string() };
    TempDir dir;
    std::string at(std::string_view name) const { return (dir / name).string(); }
};

TEST_F(IntakeFixture, ClassifiesFoldersImagesAndTheRest)
{
    // Compares the JSON form, which pins the key names and requires empty arrays, not null, for
    // empty input.
    EXPECT_EQ(to_json(classify_external_paths({})), (Json { { "folders", Json::array() }, { "images", Json::array() }, { "rejected_count", 0 } }));

    fs::create_directories(dir / "album");
    // A folder with an image's name must land among the folders: what is on disk decides, not the
    // extension.
    fs::create_directories(dir / "holiday.png");
    fs::create_directory_symlink(dir / "album", dir / "link");
    write_text(dir / "a.png", "1");
    write_text(dir / "empty.png", "");
    write_text(dir / "~$notes.png", "1");
    write_text(dir / "notes.txt", "1");
    // Ten paths go in: three folders, a.png twice (duplicates are kept) and five rejects, namely
    // the text file, the missing, the empty and the "~$" image, and the path with a NUL. The
    // explicit length 5 keeps that NUL in the string; cut off there, the path would name the
    // existing a.png.
    auto const classification = classify_external_paths({ at("album"), at("a.png"), at("notes.txt"), at("missing.png"), at("a.png"), at("link"),
        at("holiday.png"), at("empty.png"), at("~$notes.png"), at("a.png") + std::string("\0.png", 5) });
    EXPECT_EQ(classification.folders, (Texts { at("album"), at("link"), at("holiday.png") }));
    EXPECT_EQ(classification.images, (Texts { at("a.png"), at("a.png") }));
    EXPECT_EQ(classification.rejected_count, 5u);

    // Texts come back as sent: relative, unnormalised.
    auto const previous = fs::current_path();
    fs::current_path(dir.path());
    auto const relative = classify_external_paths({ "./a.png", "album/", "a.png" });
    fs::current_path(previous);
    EXPECT_EQ(relative.images, (Texts { "./a.png", "a.png" }));
    EXPECT_EQ(relative.folders, (Texts { "album/" }));
}

TEST_F(IntakeFixture, ListsImagesOfSeveralFoldersUpToATotal)
{
    // deep.png lies one level below B and appears in no expected list, since subfolders are not
    // searched.
    for (auto const* name : { "A/img10.png", "A/img2.png", "A/c.png", "B/1.jpg", "B/2.jpg", "B/3.jpg", "B/4.jpg", "B/sub/deep.png" })
        write_text(dir / name, "1");
    auto const a = at("A"), b = at("B"), missing = at("missing");
    // Natural order puts img2 before img10; comparing bytes would put img10 first.
    Texts const all { a + "/c.png", a + "/img2.png", a + "/img10.png", b + "/1.jpg", b + "/2.jpg", b + "/3.jpg", b + "/4.jpg" };
    // The limit counts across folders: all three images of A, then the first two of B.
    EXPECT_EQ(list_images_in_folders({ a, b }, 5), Texts(all.begin(), all.begin() + 5));
    EXPECT_EQ(list_images_in_folders({ a, missing, b }, 5), Texts(all.begin(), all.begin() + 5));
    EXPECT_EQ(list_images_in_folders({ a, b }, 9), all);
    EXPECT_EQ(list_images_in_folders({ a, b }, 0), Texts {});
    // A file given in place of a folder yields nothing and uses up none of the limit, so both
    // places go to B.
    EXPECT_EQ(list_images_in_folders({ at("A/c.png"), b }, 2), (Texts { b + "/1.jpg", b + "/2.jpg" }));
}

TEST_F(IntakeFixture, LaunchArgumentsKeepOnlyImages)
{
    write_text(dir / "a.png", "1");
    write_text(dir / "b.jpg", "1");
    fs::create_directories(dir / "folder.png");
    auto const program = at("a.png"); // even an image: the program's own path is never taken
    struct Case {
        Texts arguments;
        Texts kept;
    };
    // In the first case a.png exists but is passed over as the value of the automation flag. The
    // fifth ends right after that flag, and the last lacks even the program's path; neither may
    // read past the end.
    Case const cases[] = {
        { { program, "--lumvexa-automation-request", at("a.png"), at("b.jpg") }, { at("b.jpg") } },
        { { program, "--lumvexa-no-focus", at("a.png") }, { at("a.png") } },
        { { program, at("folder.png") }, {} },
        { { program, "", "-", at("missing.png"), at("b.jpg"), at("a.png") }, { at("b.jpg"), at("a.png") } },
        { { program, "--lumvexa-automation-request" }, {} },
        { { program }, {} },
        { {}, {} },
    };
    for (auto const& [arguments, kept] : cases) {
        // Labels a failure with the number of arguments; two of the cases share the count 2.
        SCOPED_TRACE(arguments.size());
        EXPECT_EQ(select_external_open_paths(arguments), kept);
    }
    auto const previous = fs::current_path();
    fs::current_path(dir.path());
    Texts const relative { "lumvexa", "a.png", "./b.jpg" };
    EXPECT_EQ(select_external_open_paths(relative), (Texts { "a.png", "./b.jpg" }));
    fs::current_path(previous);
}

TEST_F(IntakeFixture, LaunchIntakeQueuesOneBatchAndShowsTheMainWindow)
{
    write_text(dir / "a.png", "1");
    write_text(dir / "b.jpg", "1");
    FakeEvents events;
    FakeWindows windows;
    // Starts hidden, so that being visible at the end proves the intake showed it.
    windows.visible["main"] = false;
    App app;
    app.events = &events;
    app.windows = &windows;
    Texts const arguments { "lumvexa", at("a.png"), "--lumvexa-no-focus", at("b.jpg") };

    EXPECT_FALSE(collect_external_open_args(app, arguments)); // no queue registered

    app.pending_external_open_paths = std::make_shared<PendingExternalOpenPaths>();
    // With a queue but no qualifying path the answer is still false, and nothing is announced.
    EXPECT_FALSE(collect_external_open_args(app, Texts { "lumvexa", at("missing.png") }));
    EXPECT_TRUE(events.sent.empty());

    EXPECT_TRUE(collect_external_open_args(app, arguments));
    EXPECT_EQ(app.pending_external_open_paths->take(), (Texts { at("a.png"), at("b.jpg") }));
    // Two images from one launch make one batch and therefore one event.
    ASSERT_EQ(events.sent.size(), 1u);
    EXPECT_EQ(events.sent[0].name, "external-open:paths-available");
    EXPECT_TRUE(windows.visible["main"]);
}

TEST_F(IntakeFixture, ClipboardImageBecomesAFile)
{
    TempDir cache;
    ScopedEnv env("LUMVEXA_CACHE_DIR", cache.path().string());
    FakeClipboard clipboard;
    App app;
    // A missing clipboard counts as holding no image: success with an empty value, not an error.
    EXPECT_EQ(save_clipboard_image_to_temp(app).value(), std::nullopt); // no clipboard
    app.clipboard = &clipboard;
    EXPECT_EQ(save_clipboard_image_to_temp(app).value(), std::nullopt);

    clipboard.answer = std::optional<ClipboardImageData>(RgbaImage { 1, 1, { 1, 2, 3, 4 } });
    // Saving the same image twice must give two different files, so a later save cannot replace
    // one already handed out.
    auto const first = save_clipboard_image_to_temp(app);
    auto const second = save_clipboard_image_to_temp(app);
    ASSERT_TRUE(first && *first) << first.error();
    ASSERT_TRUE(second && *second);
    EXPECT_NE(**first, **second);
    EXPECT_EQ(fs::path(**first).parent_path(), cache / "clipboard");
    EXPECT_TRUE(fs::exists(**first));

    // Data that cannot be decoded is an error, unlike an empty clipboard.
    clipboard.answer = std::optional<ClipboardImageData>(std::string("not an image"));
    EXPECT_TRUE(save_clipboard_image_to_temp(app).error().starts_with("Failed to decode clipboard image: "));
}

} // namespace
} // namespace lumvexa
