#pragma once

// The application's windows as command bodies see them.

#include <string_view>

namespace lumvexa {

struct App;

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// Unminimises, shows and focuses the window "main" and asks for the user's attention. Any thread.
void show_main_window(App& app);

} // namespace lumvexa
