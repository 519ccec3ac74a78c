#pragma once

// The desktop's file chooser behind the pages' pickers: a folder, one file or several files,
// optionally limited to named sets of extensions, titled as the page asks. The page asks for it
// through the bridge call "dialog:open".

#include "core/json.h"
#include "core/result.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace lumvexa {
class Reply;
}

namespace lumvexa::host {

class Windows;

inline constexpr std::string_view FILE_DIALOG_CALL = "dialog:open";

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct FileDialogRequest {
    std::string title;
    bool directory { false };
    bool multiple { false };
    std::string default_path;
    std::vector<FileFilter> filters;
};

// Reads the page's options {title, directory, multiple, defaultPath, filters: [{name, extensions}]};
// absent keys take their defaults, keys of the wrong type fail with the argument decoder's text.
[[nodiscard]] Result<FileDialogRequest> parse_file_dialog_request(Json const& args);

// A glob that matches files with `extension` in any letter case: "jpg" gives "*.[jJ][pP][gG]".
[[nodiscard]] std::string extension_pattern(std::string_view extension);

// What the page receives: null when nothing was chosen, else the path, or the list of paths when
// several may be chosen.
[[nodiscard]] Json file_dialog_answer(FileDialogRequest const& request, std::vector<std::string> const& chosen);

// Where a chooser opens: in the folder `path`, or beside the file or folder `path`, selected.
struct ChooserStart {
    std::string path;
    bool select { false };

    bool operator==(ChooserStart const&) const = default;
};

// The page's default path when it names one that exists (a folder is opened, a file selected); else
// the path last chosen in this run, selected in its folder (a folder is opened when files are to be
// chosen); else the pictures folder; else the home folder. Paths that no longer exist are passed over.
[[nodiscard]] ChooserStart chooser_start(FileDialogRequest const& request, std::string const& last_chosen);

// Shows the chooser for `parent` (may be null) and calls `done` once with the answer when it
// closes. Main thread.
void open_file_dialog(GtkWindow* parent, FileDialogRequest const& request, std::function<void(Json)> done);

// Answers the page's "dialog:open" call of the window `label`: the chooser opens over that window
// and `reply` is sent when it closes. Main thread.
void answer_file_dialog_call(Windows& windows, Json const& args, std::string const& label, Reply& reply);

} // namespace lumvexa::host
