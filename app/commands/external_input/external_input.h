#pragma once

// Paths and images that reach the application from outside the interface: launch arguments,
// dropped or opened paths, folders dropped on the board, and the clipboard's image.

#include "command_interface/command.h"
#include "core/json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumvexa {

namespace fs = std::filesystem;

struct App;

struct ExternalPathClassification {
    std::vector<std::string> folders;
    std::vector<std::string> images;
    uint64_t rejected_count { 0 };
};

[[nodiscard]] Json to_json(ExternalPathClassification const&);

// Sorts `paths` into folders (links followed), supported images and the rest; the texts come back
// unchanged, in input order. Blocking.
[[nodiscard]] ExternalPathClassification classify_external_paths(std::vector<std::string> const& paths);

// The supported images directly inside each folder, natural order within a folder, folders in
// order, at most `limit` in all; a folder that cannot be read gives none, and folders after the
// limit is reached are not touched. Blocking.
[[nodiscard]] std::vector<std::string> list_images_in_folders(std::vector<std::string> const& folders, uint64_t limit);

// The supported image files among launch arguments (the program's own path first): the word after
// --lumvexa-automation-request and every other word beginning with "--" are passed over. The texts
// come back unchanged; relative paths are tested against the current folder.
[[nodiscard]] std::vector<std::string> select_external_open_paths(std::span<std::string const> arguments);

// The launch-argument intake: queues the supported image files among `arguments` for the interface
// (PendingExternalOpenPaths), announces them and shows the main window. True when paths were handed
// over; false when none qualified or there is no queue. Any thread.
bool collect_external_open_args(App& app, std::span<std::string const> arguments);

// The clipboard's image saved as a PNG in the cache folder's "clipboard": its path, or nothing when
// the clipboard holds no image. Blocking.
[[nodiscard]] Result<std::optional<std::string>> save_clipboard_image_to_temp(App& app);

// check_path, classify_external_paths, list_images_in_folders, save_clipboard_image_to_temp and
// take_pending_external_open_paths.
[[nodiscard]] std::span<CommandSpec const> external_input_commands();

} // namespace lumvexa
