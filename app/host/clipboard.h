#pragma once

// The clipboard over GtkClipboard. GtkClipboard belongs to the main thread: a reader on another
// thread sends the request there and waits; on the main thread the request runs in a nested loop
// iteration until it is answered. Changes are counted from the clipboard's owner-change signal.

#include "command_interface/clipboard_service.h"

#include <condition_variable>
#include <mutex>

namespace lumvexa::host {

class GtkClipboardReader final : public Clipboard {
public:
    // Starts counting changes. Main thread, once the display is open.
    GtkClipboardReader();
    // Stops counting. Main thread.
    ~GtkClipboardReader() override;

    Result<std::optional<ClipboardImageData>> read_image() override;
    Result<bool> offers_image() override;
    uint64_t change_count() override;
    uint64_t wait_for_change(uint64_t seen, std::chrono::milliseconds timeout) override;

private:
    static void on_owner_change(void* clipboard, void* event, void* self);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_change_count { 0 };
};

} // namespace lumvexa::host
