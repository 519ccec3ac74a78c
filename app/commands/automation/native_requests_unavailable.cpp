// The pin and auto-pin modules are not part of this build yet: a direct pin fails with a plain
// message and clipboard-watch finds no controller. Those modules replace this file.

#include "commands/automation/native_requests.h"

namespace lumvexa {

Result<std::optional<std::string>> open_pin_for_automation_request(App&, AutomationRequest const&)
{
    return error("Pin windows are not available in this build.");
}

std::unique_ptr<AutoPinOperations> clipboard_auto_pin_operations(App&)
{
    return nullptr;
}

} // namespace lumvexa
