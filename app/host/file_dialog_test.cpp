#include "host/file_dialog.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <optional>

namespace lumvexa::host {
namespace {

TEST(FileDialog, ReadsThePagesOptions)
{
    auto const request = parse_file_dialog_request(Json::parse(R"({"multiple": true, "defaultPath": "/p",
        "filters": [{"name": "Images", "extensions": ["jpg", "png"]}]})"));
    ASSERT_TRUE(request) << request.error();
    EXPECT_FALSE(request->directory);
    EXPECT_TRUE(request->multiple);
    EXPECT_EQ(request->default_path, "/p");
    ASSERT_EQ(request->filters.size(), 1u);
    EXPECT_EQ(request->filters[0].name, "Images");
    EXPECT_EQ(request->filters[0].extensions, (std::vector<std::string> { "jpg", "png" }));

    auto const folder = parse_file_dialog_request(Json::parse(R"({"directory": true, "multiple": false})"));
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_TRUE(folder->directory);
    EXPECT_TRUE(folder->filters.empty());
}

TEST(FileDialog, RefusesOptionsOfTheWrongShape)
{
    for (auto const* text : { R"([])", R"({"directory": "yes"})", R"({"filters": {}})", R"({"filters": [{"name": "x"}]})",
             R"({"filters": [{"name": "x", "extensions": [1]}]})" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_file_dialog_request(Json::parse(text)));
    }
}

TEST(FileDialog, MatchesExtensionsInAnyCase)
{
    EXPECT_EQ(extension_pattern("jpg"), "*.[jJ][pP][gG]");
    EXPECT_EQ(extension_pattern("TIF"), "*.[tT][iI][fF]");
    EXPECT_EQ(extension_pattern("mp4"), "*.[mM][pP]4");
    EXPECT_EQ(extension_pattern("a*"), "*.[aA]\\*");
}

TEST(FileDialog, AnswersNothingAPathOrAList)
{
    FileDialogRequest one;
    FileDialogRequest several;
    several.multiple = true;
    EXPECT_EQ(file_dialog_answer(one, {}), Json(nullptr));
    EXPECT_EQ(file_dialog_answer(several, {}), Json(nullptr));
    EXPECT_EQ(file_dialog_answer(one, { "/a" }), Json("/a"));
    EXPECT_EQ(file_dialog_answer(several, { "/a", "/b" }), Json::parse(R"(["/a", "/b"])"));
}

// The chooser GTK shows for a native dialog when no portal serves it.
GtkFileChooser* shown_chooser()
{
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
    std::optional<Json> answer;
    open_file_dialog(nullptr, request, [&](Json value) { answer = std::move(value); });
    GtkFileChooser* chooser = nullptr;
    for (int i = 0; i < 1000 && !(chooser = shown_chooser()); ++i)
        g_main_context_iteration(nullptr, FALSE);
    if (!chooser)
        return "no chooser shown";
    act(chooser);
    for (int i = 0; i < 100000 && !answer; ++i)
        g_main_context_iteration(nullptr, FALSE);
    return answer.value_or("no answer");
}

TEST(FileDialogWindow, AnswersTheChosenFolderOrNothing)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    testing::TempDir const dir;
    FileDialogRequest request;
    request.directory = true;
    request.default_path = dir.path().string();

    auto const chosen = run_dialog(request, [](GtkFileChooser* chooser) {
        // The folder view loads asynchronously; accept once it shows the default folder.
        for (int i = 0; i < 100000; ++i) {
            g_autofree char* current = gtk_file_chooser_get_current_folder(chooser);
            if (current)
                break;
            g_main_context_iteration(nullptr, FALSE);
        }
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    });
    EXPECT_EQ(chosen, Json(dir.path().string()));

    auto const cancelled = run_dialog(request, [](GtkFileChooser* chooser) { gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL); });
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
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "Images");
        EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
        for (auto [name, shown] : { std::pair { "a.JPG", true }, { "b.Png", true }, { "c.jpeg", false }, { "d.txt", false } }) {
            SCOPED_TRACE(name);
            GtkFileFilterInfo info {};
            info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
            info.display_name = name;
            EXPECT_EQ(gtk_file_filter_filter(filter, &info), shown);
        }
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
}

} // namespace
} // namespace lumvexa::host
