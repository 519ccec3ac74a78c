/*
 * Tests the file dialog in two halves: the plain functions that read the page's JSON, pick a
 * starting place, build filter patterns and shape the answer, and the real GTK chooser. The window
 * tests go through run_dialog, which opens a dialog, turns the default main context until a
 * chooser is visible, lets the test respond to it and turns the context again until the callback
 * delivers a value. Without a display those tests are skipped.
 */
#include "host/file_dialog.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <optional>

namespace lumvexa::host {
namespace {

TEST(FileDialog, ReadsThePagesOptions)
{
    auto const request = parse_file_dialog_request(Json::parse(R"({"title": "Add images", "multiple": true, "defaultPath": "/p",
        "filters": [{"name": "Images", "extensions": ["jpg", "png"]}]})"));
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->title, "Add images");
    EXPECT_FALSE(request->directory);
    EXPECT_TRUE(request->multiple);
    EXPECT_EQ(request->default_path, "/p");
    ASSERT_EQ(request->filters.size(), 1u);
    EXPECT_EQ(request->filters[0].name, "Images");
    EXPECT_EQ(request->filters[0].extensions, (std::vector<std::string> { "jpg", "png" }));

    // A missing title reads as empty and missing filters as none, so a request may leave them out.
    auto const folder = parse_file_dialog_request(Json::parse(R"({"directory": true, "multiple": false})"));
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(folder->title, "");
    EXPECT_TRUE(folder->directory);
    EXPECT_TRUE(folder->filters.empty());
}

TEST(FileDialog, RefusesOptionsOfTheWrongShape)
{
    // Each text is valid JSON, so the refusal comes from the shape alone: an array at the top, a
    // string for a flag, a number for a title, an object for a list, a filter without extensions,
    // and an extension that is a number.
    for (auto const* text : { R"([])", R"({"directory": "yes"})", R"({"title": 1})", R"({"filters": {}})", R"({"filters": [{"name": "x"}]})",
             R"({"filters": [{"name": "x", "extensions": [1]}]})" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_file_dialog_request(Json::parse(text)));
    }
}

TEST(FileDialog, StartsAtThePagesPathElseTheLastChoiceElseThePicturesOrHome)
{
    testing::TempDir const dir;
    auto const folder = (dir / "trip").string();
    auto const file = (dir / "a.png").string();
    auto const gone = (dir / "gone").string();
    std::filesystem::create_directory(folder);
    testing::write_text(file, "x");
    struct Case {
        char const* what;
        std::string default_path;
        bool directory;
        std::string last;
        ChooserStart start;
    };
    // The first two rows have a `last` that exists too, so they show that the page's path wins; an
    // empty or missing path falls through to `last`. The flag in `start` tells an entry selected
    // in its parent from a folder opened: files are selected, and a folder only when it is the
    // last choice and a folder is wanted again.
    for (auto const& [what, default_path, directory, last, start] : std::vector<Case> {
             { "the page's folder, opened", folder, true, file, { folder, false } },
             { "the page's file, selected", file, false, folder, { file, true } },
             { "the last file, selected", "", false, file, { file, true } },
             { "the last folder, selected for a folder", gone, true, folder, { folder, true } },
             { "the last folder, opened for files", "", false, folder, { folder, false } },
         }) {
        SCOPED_TRACE(what);
        FileDialogRequest request;
        request.default_path = default_path;
        request.directory = directory;
        EXPECT_EQ(chooser_start(request, last), start);
    }
    // Nothing that exists: the pictures folder or home, opened.
    FileDialogRequest nowhere;
    nowhere.default_path = gone;
    // Which folder comes out depends on the machine, so only its kind is checked.
    auto const fallback = chooser_start(nowhere, gone);
    EXPECT_FALSE(fallback.select);
    EXPECT_TRUE(std::filesystem::is_directory(fallback.path)) << fallback.path;
}

TEST(FileDialog, MatchesExtensionsInAnyCase)
{
    EXPECT_EQ(extension_pattern("jpg"), "*.[jJ][pP][gG]");
    EXPECT_EQ(extension_pattern("TIF"), "*.[tT][iI][fF]");
    // A digit has no case and stands for itself, without brackets.
    EXPECT_EQ(extension_pattern("mp4"), "*.[mM][pP]4");
    // The star is escaped, so it matches a literal star and not a run of characters.
    EXPECT_EQ(extension_pattern("a*"), "*.[aA]\\*");
}

TEST(FileDialog, AnswersNothingAPathOrAList)
{
    FileDialogRequest one;
    FileDialogRequest several;
    several.multiple = true;
    // An empty choice is null even where several were allowed; `multiple` only decides between a
    // string and a list once something is chosen.
    EXPECT_EQ(file_dialog_answer(one, {}), Json(nullptr));
    EXPECT_EQ(file_dialog_answer(several, {}), Json(nullptr));
    EXPECT_EQ(file_dialog_answer(one, { "/a" }), Json("/a"));
    EXPECT_EQ(file_dialog_answer(several, { "/a", "/b" }), Json::parse(R"(["/a", "/b"])"));
}

// The chooser GTK shows for a native dialog when no portal serves it.
GtkFileChooser* shown_chooser()
{
    // The list is the caller's to free but the windows in it are not, hence g_list_free alone.
    GList* toplevels = gtk_window_list_toplevels();
    GtkFileChooser* found = nullptr;
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_FILE_CHOOSER(item->data);
    }
    g_list_free(toplevels);
    return found;
}

// Opens the chooser, lets `act` answer it, and returns what the page would receive.
Json run_dialog(FileDialogRequest const& request, std::function<void(GtkFileChooser*)> const& act)
{
    // Stays empty until the callback runs, which tells a dialog that never answered from one that
    // answered null.
    std::optional<Json> answer;
    open_file_dialog(nullptr, request, [&](Json value) { answer = std::move(value); });
    GtkFileChooser* chooser = nullptr;
    // Iterates without blocking, so a chooser that never appears ends the wait after 1000 turns
    // instead of hanging the test.
    for (int i = 0; i < 1000 && !(chooser = shown_chooser()); ++i)
        g_main_context_iteration(nullptr, FALSE);
    if (!chooser)
        return "no chooser shown";
    act(chooser);
    // Stops as soon as the callback has stored a value; a cancel stores null, which counts as an
    // answer here.
    for (int i = 0; i < 100000 && !answer; ++i)
        g_main_context_iteration(nullptr, FALSE);
    return answer.value_or("no answer");
}

// Whether `get` comes to read `expected` from the chooser, whose folder view loads asynchronously.
bool comes_to_show(GtkFileChooser* chooser, gchar* (*get)(GtkFileChooser*), std::string const& expected)
{
    // Each try also turns the main context, since the loading is driven by this same thread and
    // would not advance while it only polled.
    return testing::eventually([&] {
        g_main_context_iteration(nullptr, FALSE);
        // The getter returns a newly allocated string, or null while there is nothing to report,
        // so it is freed on each try and tested before the comparison.
        g_autofree char* value = get(chooser);
        return value && value == expected;
    });
}

TEST(FileDialogWindow, AnswersTheChosenFolderOrNothing)
{
    // Unlike gtk_init, this returns false without a display instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    testing::TempDir const dir;
    FileDialogRequest request;
    request.title = "Choose folder A";
    request.directory = true;
    request.default_path = dir.path().string();

    auto const chosen = run_dialog(request, [&](GtkFileChooser* chooser) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Choose folder A");
        // The response goes out only once the chooser reports the folder, so the answer does not
        // depend on how fast it loads.
        EXPECT_TRUE(comes_to_show(chooser, gtk_file_chooser_get_current_folder, dir.path().string()));
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    });
    EXPECT_EQ(chosen, Json(dir.path().string()));

    // Without a path of the page's, the next chooser opens beside the folder just chosen.
    request.default_path.clear();
    auto const cancelled = run_dialog(request, [&](GtkFileChooser* chooser) {
        // The filename getter reads the selected entry, so this sees the folder selected in its
        // parent rather than opened.
        EXPECT_TRUE(comes_to_show(chooser, gtk_file_chooser_get_filename, dir.path().string()));
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    EXPECT_EQ(cancelled, Json(nullptr));
}

TEST(FileDialogWindow, FiltersImagesWhateverTheirCase)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    FileDialogRequest request;
    request.multiple = true;
    request.filters = { { "Images", { "jpg", "png" } } };
    run_dialog(request, [](GtkFileChooser* chooser) {
        GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
        // A failed ASSERT leaves only this lambda, not the test: run_dialog then turns the context
        // up to its limit.
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "Images");
        EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
        // The extension jpg becomes the pattern *.[jJ][pP][gG], so a.JPG passes, while c.jpeg does
        // not end in any listed extension.
        for (auto [name, shown] : { std::pair { "a.JPG", true }, { "b.Png", true }, { "c.jpeg", false }, { "d.txt", false } }) {
            SCOPED_TRACE(name);
            GtkFileFilterInfo info {};
            // Tells the filter which fields of `info` are filled in.
            info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
            info.display_name = name;
            EXPECT_EQ(gtk_file_filter_filter(filter, &info), shown);
        }
        // Ends the dialog, so that run_dialog gets its answer.
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
}

} // namespace
} // namespace lumvexa::host
