#pragma once

// The clipboard's image over GtkClipboard. GtkClipboard belongs to the main thread: a reader on
// another thread sends the request there and waits; on the main thread the request runs in a
// nested loop iteration until it is answered.

#include "command_interface/clipboard.h"

namespace lumvexa::host {

class GtkClipboardReader final : public Clipboard {
public:
    Result<std::optional<ClipboardImageData>> read_image() override;
};

} // namespace lumvexa::host
