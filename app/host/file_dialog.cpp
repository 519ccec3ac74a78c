/*
 * Turns a page's request for files or folders into a native GTK chooser and answers it when the
 * chooser closes. The JSON arguments are parsed into a request, the starting place is worked out,
 * and the chooser is shown without waiting for the user. What the answer needs travels in a
 * heap-allocated `PendingDialog` through the "response" signal, whose handler collects the paths,
 * sends the answer and frees everything. The first path chosen is remembered in a function-local
 * static and steers where the next chooser opens.
 */
#include "host/file_dialog.h"

#include "command_interface/command.h"
#include "command_interface/reply.h"
#include "host/windows.h"

#include <gtk/gtk.h>
#include <memory>

namespace lumvexa::host {

// The decoder reports bad fields by throwing ArgumentError; the catch below turns that into an
// error result, so callers see one kind of failure.
Result<FileDialogRequest> parse_file_dialog_request(Json const& args)
{
    if (!args.is_object())
        return error(std::string("invalid args for ") + std::string(FILE_DIALOG_CALL) + ": " + invalid_type_message(args, "a map"));
    Args const decoder(FILE_DIALOG_CALL, args);
    try {
        FileDialogRequest request;
        request.title = decoder.optional<std::string>("title").value_or("");
        request.directory = decoder.optional<bool>("directory").value_or(false);
        request.multiple = decoder.optional<bool>("multiple").value_or(false);
        request.default_path = decoder.optional<std::string>("defaultPath").value_or("");
        // Taken as raw JSON because each entry is decoded by its own `Args` below; an absent key
        // becomes an empty array and the loop adds nothing.
        auto const filters = decoder.optional<Json>("filters").value_or(Json::array());
        if (!filters.is_array())
            decoder.fail("filters", invalid_type_message(filters, "a sequence"));
        for (auto const& filter : filters) {
            if (!filter.is_object())
                decoder.fail("filters", invalid_type_message(filter, "a map"));
            Args const fields(FILE_DIALOG_CALL, filter);
            // Unlike the outer options, both keys are required: one filter without a name or
            // extensions fails the whole request.
            request.filters.push_back({ fields.required<std::string>("name"),
                fields.required<std::vector<std::string>>("extensions") });
        }
        return request;
    } catch (ArgumentError const& failure) {
        return error(failure.message);
    }
}

// Works byte by byte and folds ASCII letters only: "mp4" gives "*.[mM][pP]4", while the bytes of a
// non-ASCII letter pass unchanged and match in that one case. An extension of "*" gives "*.\*",
// which matches a literal star rather than everything.
std::string extension_pattern(std::string_view extension)
{
    std::string pattern = "*.";
    for (char const c : extension) {
        char const lower = g_ascii_tolower(c);
        char const upper = g_ascii_toupper(c);
        if (lower == upper) {
            // Glob metacharacters stand for themselves.
            if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
                pattern += '\\';
            pattern += c;
        } else {
            pattern += { '[', lower, upper, ']' };
        }
    }
    return pattern;
}

ChooserStart chooser_start(FileDialogRequest const& request, std::string const& last_chosen)
{
    auto const exists = [](std::string const& path) { return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_EXISTS); };
    auto const is_folder = [](std::string const& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); };
    if (exists(request.default_path))
        return { request.default_path, !is_folder(request.default_path) };
    // With "/data/set" as the last folder, a folder request gets it selected among its siblings,
    // ready to swap for a neighbour, while a file request opens it to show its contents.
    if (exists(last_chosen))
        return { last_chosen, request.directory || !is_folder(last_chosen) };
    // GLib returns null when no such folder is configured, and keeps ownership of the string; the
    // result holds a copy.
    char const* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    if (pictures && g_file_test(pictures, G_FILE_TEST_IS_DIR))
        return { pictures, false };
    return { g_get_home_dir(), false };
}

// An empty choice is null even when several may be chosen, so the page never gets an empty list; a
// single path under `multiple` still comes as a list of one.
Json file_dialog_answer(FileDialogRequest const& request, std::vector<std::string> const& chosen)
{
    if (chosen.empty())
        return nullptr;
    if (request.multiple)
        return Json(chosen);
    return chosen.front();
}

namespace {

// Holds a copy of the request, since the caller's own may be gone when the user answers. Created
// in `open_file_dialog`, owned by `on_response` from then on.
struct PendingDialog {
    FileDialogRequest request;
    std::function<void(Json)> done;
};

// The path chosen last in this run, where the next chooser opens when the page names no path.
// Main thread.
std::string& last_chosen_path()
{
    static std::string path;
    return path;
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser)
{
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* item = files; item; item = item->next) {
        // Null for a file without a local path, which is left out of the answer.
        if (char* path = g_file_get_path(G_FILE(item->data))) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    // The caller owns both the list and its GFile objects, so both are released here.
    g_slist_free_full(files, g_object_unref);
    return paths;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data)
{
    // Takes ownership back from the signal data and frees it on return, so the handler must run
    // only once per dialog.
    std::unique_ptr<PendingDialog> const pending(static_cast<PendingDialog*>(data));
    std::vector<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT)
        chosen = chosen_paths(GTK_FILE_CHOOSER(dialog));
    // Cancelling leaves `chosen` empty, which keeps the earlier path and answers null.
    if (!chosen.empty())
        last_chosen_path() = chosen.front();
    pending->done(file_dialog_answer(pending->request, chosen));
    // Drops the reference that `gtk_file_chooser_native_new` gave; nothing may use the dialog
    // after this.
    g_object_unref(dialog);
}

void apply_start(GtkFileChooser* chooser, ChooserStart const& start)
{
    // Setting a filename shows its parent folder with the entry selected; setting the current
    // folder opens the folder itself.
    if (start.select)
        gtk_file_chooser_set_filename(chooser, start.path.c_str());
    else
        gtk_file_chooser_set_current_folder(chooser, start.path.c_str());
}

} // namespace

void open_file_dialog(GtkWindow* parent, FileDialogRequest const& request, std::function<void(Json)> done)
{
    auto const action = request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    // Null lets GTK supply its own title, where an empty string would not.
    char const* title = request.title.empty() ? nullptr : request.title.c_str();
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), parent != nullptr);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    // The answer consists of file system paths, so only local files are offered.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (auto const& filter : request.filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (auto const& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter); // takes the floating reference
    }
    apply_start(chooser, chooser_start(request, last_chosen_path()));
    // Ownership passes to the signal handler, which is connected before the dialog is shown so
    // that no response is missed.
    auto* pending = new PendingDialog { request, std::move(done) };
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void answer_file_dialog_call(Windows& windows, Json const& args, std::string const& label, Reply& reply)
{
    auto request = parse_file_dialog_request(args);
    // Bad arguments are answered at once, while `reply` has not yet been moved from.
    if (!request)
        return reply.send(request.release_error());
    auto* window = windows.find(label);
    // The reply outlives this call: it is sent when the chooser closes.
    auto pending = std::make_shared<Reply>(std::move(reply));
    // A std::function must be copyable, so the reply sits behind a shared pointer and copies of
    // the closure share it. An unknown label opens the chooser without a parent, and so not modal.
    open_file_dialog(window ? window->window : nullptr, *request, [pending](Json answer) { pending->send(std::move(answer)); });
}

} // namespace lumvexa::host
