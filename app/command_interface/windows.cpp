#include "command_interface/windows.h"

#include "command_interface/app.h"
#include "command_interface/host_services.h"

namespace lumvexa {

void show_main_window(App& app)
{
    // There is no activation policy on Linux: showing, focusing and the urgency hint stand in for it.
    HostServices& host = *app.host;
    if (!host.window_exists(MAIN_WINDOW_LABEL))
        return;
    host.show_window(MAIN_WINDOW_LABEL);
    host.focus_window(MAIN_WINDOW_LABEL);
    host.request_user_attention(MAIN_WINDOW_LABEL);
}

} // namespace lumvexa
