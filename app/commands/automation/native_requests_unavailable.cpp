// The auto-pin module is not part of this build yet: clipboard-watch finds no controller. That
// module replaces this file.

#include "commands/automation/native_requests.h"

namespace lumvexa {

std::unique_ptr<AutoPinOperations> clipboard_auto_pin_operations(App&)
{
    return nullptr;
}

} // namespace lumvexa
