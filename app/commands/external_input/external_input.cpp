/*
 * Sorts paths that reach the application from outside into folders, images and the rest, lists the
 * images of folders, picks image files out of command-line arguments and saves a clipboard image
 * to a file. The plain functions do the work; the command handlers below them read the arguments,
 * call them and turn the result into JSON. Paths from the command line go to the App's pending
 * store, which the interface empties with a command of its own.
 */
#include "commands/external_input/external_input.h"

#include "command_interface/app.h"
#include "commands/automation/automation_request.h"
#include "commands/external_input/external_open.h"
#include "commands/pin/pasteboard_image.h"
#include "commands/scanner/folder_scan.h"
#include "core/path_text.h"
#include "core/text.h"
#include "file_access/image_file.h"
#include "file_access/path_problem.h"
#include "file_access/security_scope.h"

#include <sys/stat.h>

namespace lumvexa {

namespace {

// A path with an embedded NUL is refused first, as c_str() would end there and stat would look at
// a shorter path. stat follows symbolic links, so a link to a folder counts as a folder.
bool is_folder(std::string const& path)
{
    struct stat info;
    return !has_embedded_nul(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

Json to_json(ExternalPathClassification const& classification)
{
    return Json {
        { "folders", classification.folders },
        { "images", classification.images },
        { "rejected_count", classification.rejected_count },
    };
}

ExternalPathClassification classify_external_paths(std::vector<std::string> const& paths)
{
    ExternalPathClassification classification;
    for (auto const& path : paths) {
        (void)start_security_scoped_access(path);
        // Access is started before this first look at the path. Each path ends in exactly one
        // group, so the two lists and the count add up to the input.
        if (is_folder(path))
            classification.folders.push_back(path);
        else if (probe_image_file(path))
            classification.images.push_back(path);
        else
            ++classification.rejected_count;
    }
    return classification;
}

// `limit` covers all folders together: with a limit of 5, a first folder of 3 images leaves room
// for 2 from the next. Zero gives an empty list.
std::vector<std::string> list_images_in_folders(std::vector<std::string> const& folders, uint64_t limit)
{
    std::vector<std::string> images;
    for (auto const& folder : folders) {
        if (images.size() >= limit)
            break;
        (void)start_security_scoped_access(folder);
        auto const listed = list_folder_images(folder);
        // A folder that cannot be listed is skipped, and the others still contribute.
        if (!listed)
            continue;
        for (auto const& path : *listed) {
            if (images.size() >= limit)
                break;
            images.push_back(to_utf8_lossy(path.native()));
        }
    }
    return images;
}

std::vector<std::string> select_external_open_paths(std::span<std::string const> arguments)
{
    std::vector<std::string> paths;
    // Starts at 1 because argument 0 is the program's own name.
    for (size_t i = 1; i < arguments.size(); ++i) {
        auto const& argument = arguments[i];
        if (argument == AUTOMATION_REQUEST_FLAG) {
            // Steps over the flag's value too, so that a request is not taken for a picture to
            // open. As the last argument, the flag simply ends the loop.
            ++i;
            continue;
        }
        if (argument.starts_with("--"))
            continue;
        if (probe_image_file(argument))
            paths.push_back(argument);
    }
    return paths;
}

bool collect_external_open_args(App& app, std::span<std::string const> arguments)
{
    auto paths = select_external_open_paths(arguments);
    if (!app.pending_external_open_paths)
        return false;
    return emit_external_open_paths(app, *app.pending_external_open_paths, std::move(paths));
}

Result<std::optional<std::string>> save_clipboard_image_to_temp(App& app)
{
    // Failing to read the clipboard is an error, while a clipboard without an image is a success
    // with no path, which the command answers as null.
    auto image = TRY(read_clipboard_image_rgba(app.clipboard));
    if (!image)
        return std::optional<std::string> {};
    return std::optional<std::string>(TRY(save_clipboard_image(image->width, image->height, std::move(image->pixels))));
}

namespace {

Result<Json> check_path_command(CommandCall const& call)
{
    auto const path = call.args.required<std::string>("path");
    auto const problem = call.args.required<bool>("folder") ? folder_path_problem(path) : image_path_problem(path);
    return problem ? Json(*problem) : Json(nullptr);
}

Result<Json> classify_external_paths_command(CommandCall const& call)
{
    return to_json(classify_external_paths(call.args.required<std::vector<std::string>>("paths")));
}

Result<Json> list_images_in_folders_command(CommandCall const& call)
{
    auto const folders = call.args.required<std::vector<std::string>>("folders");
    auto const limit = call.args.required<uint64_t>("limit");
    return Json(list_images_in_folders(folders, limit));
}

Result<Json> save_clipboard_image_to_temp_command(CommandCall const& call)
{
    auto const path = TRY(save_clipboard_image_to_temp(call.app));
    return path ? Json(*path) : Json(nullptr);
}

Result<Json> take_pending_external_open_paths(CommandCall const& call)
{
    if (!call.app.pending_external_open_paths)
        return error("state not managed for field `pending` on command `take_pending_external_open_paths`");
    return Json(call.app.pending_external_open_paths->take());
}

// The commands that touch files or the clipboard run on the blocking pool; taking the pending
// paths runs within the call.
constexpr CommandSpec COMMANDS[] = {
    { "check_path", Runs::BlockingPool, check_path_command },
    { "classify_external_paths", Runs::BlockingPool, classify_external_paths_command },
    { "list_images_in_folders", Runs::BlockingPool, list_images_in_folders_command },
    { "save_clipboard_image_to_temp", Runs::BlockingPool, save_clipboard_image_to_temp_command },
    { "take_pending_external_open_paths", Runs::InCall, take_pending_external_open_paths },
};

} // namespace

// The table has static storage, so the returned span stays valid for the life of the program.
std::span<CommandSpec const> external_input_commands() { return COMMANDS; }

} // namespace lumvexa
