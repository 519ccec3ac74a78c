#include "command_interface/window_control.h"

#include "command_interface/app.h"

namespace lumvexa {

void show_main_window(App& app)
{
    // There is no activation policy on Linux: showing, focusing and the urgency hint stand in for it.
    WindowControl* windows = app.windows;
    if (!windows || !windows->window_exists(MAIN_WINDOW_LABEL))
        return;
    windows->show_window(MAIN_WINDOW_LABEL);
    windows->focus_window(MAIN_WINDOW_LABEL);
    windows->request_user_attention(MAIN_WINDOW_LABEL);
}

void show_main_window_unfocused(App& app)
{
    WindowControl* windows = app.windows;
    if (windows && windows->window_exists(MAIN_WINDOW_LABEL))
        windows->show_window_unfocused(MAIN_WINDOW_LABEL);
}

} // namespace lumvexa
