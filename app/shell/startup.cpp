#include "shell/startup.h"

#include "core/text.h"
#include "shell/app.h"
#include "shell/main_window.h"

namespace lumvexa {

bool meets_required_legal_revision(std::string_view accepted)
{
    auto const trimmed = trim_unicode_whitespace(accepted);
    return !trimmed.empty() && trimmed >= REQUIRED_LEGAL_REVISION;
}

std::optional<std::string> find_automation_request_path(std::vector<std::string> const& arguments)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == AUTOMATION_REQUEST_FLAG)
            return arguments[i + 1];
    }
    return std::nullopt;
}

void app_setup(App& app, std::vector<std::string> const& arguments)
{
    // Seam: run_cache_housekeeping() once the housekeeping lands.
    // Seam: read_app_state_file(), the legal-revision gate (clipboard_auto_pin_enabled and
    // clipboard_auto_pin_paused set to false in this copy when !meets_required_legal_revision), and the
    // clipboard auto-pin restore once the settings record and ClipboardAutoPinController land.
    take_launch_arguments(app, arguments, Launch::First);
}

void take_launch_arguments(App& app, std::vector<std::string> const& arguments, Launch launch)
{
    if (!app.pending_automation_requests) {
        if (launch == Launch::First)
            show_main_window(app);
        return;
    }
    if (auto const request_path = find_automation_request_path(arguments)) {
        // Seam: parse_automation_request(*request_path); on success discard_matching_handoff and
        // dispatch_automation_request, then return; on failure return at the first launch and go on
        // below at a later one.
    }
    // Seam: return when collect_external_open_args(app, arguments) handed files over.
    // Seam: return when drain_automation_handoffs(app, *app.pending_automation_requests) dispatched one.
    show_main_window(app);
}

void handle_second_instance(App& app, std::vector<std::string> const& arguments, std::string const&)
{
    take_launch_arguments(app, arguments, Launch::Later);
}

} // namespace lumvexa
