#pragma once

// The global shortcut over keybinder: a passive key grab on the root window, in raw-accelerator
// mode (the cooked mode loses Shift+letter combinations). X11 only.

#include "command_interface/global_shortcut_service.h"

#include <functional>
#include <optional>
#include <string>

namespace lumvexa::host {

class KeybinderShortcut final : public GlobalShortcut {
public:
    // `on_press` runs on the main thread with the shortcut pressed. Main thread.
    explicit KeybinderShortcut(std::function<void(ParsedShortcut const&)> on_press);

    Result<void> grab(ParsedShortcut const& shortcut) override;
    void release() override;

private:
    static void on_key(char const* accelerator, void* self);

    std::function<void(ParsedShortcut const&)> m_on_press;
    // Main thread only.
    std::optional<ParsedShortcut> m_grabbed;
    std::string m_accelerator;
};

} // namespace lumvexa::host
