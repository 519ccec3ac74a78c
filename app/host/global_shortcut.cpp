/*
 * Holds at most one global key grab through keybinder and calls back when it is pressed. Grab and
 * release do their work on the main thread through MainLoop::run_and_wait, so the grabbed shortcut
 * and its accelerator string are changed there alone, and a caller on another thread blocks until
 * the change is made or the loop ends.
 */
#include "host/global_shortcut.h"

#include "host/main_loop.h"

#include <keybinder.h>

namespace lumvexa::host {

namespace {

std::string accelerator_of(ParsedShortcut const& shortcut)
{
    std::string accelerator;
    if (shortcut.modifiers & ParsedShortcut::Ctrl)
        accelerator += "<Ctrl>";
    if (shortcut.modifiers & ParsedShortcut::Alt)
        accelerator += "<Alt>";
    if (shortcut.modifiers & ParsedShortcut::Shift)
        accelerator += "<Shift>";
    if (shortcut.modifiers & ParsedShortcut::Super)
        accelerator += "<Super>";
    return accelerator + shortcut.key;
}

} // namespace

KeybinderShortcut::KeybinderShortcut(std::function<void(ParsedShortcut const&)> on_press)
    : m_on_press(std::move(on_press))
{
    keybinder_init();
    keybinder_set_use_cooked_accelerators(FALSE);
}

void KeybinderShortcut::on_key(char const*, void* self)
{
    auto* shortcut = static_cast<KeybinderShortcut*>(self);
    // A press delivered after a release finds nothing grabbed and is dropped.
    if (shortcut->m_grabbed)
        shortcut->m_on_press(*shortcut->m_grabbed);
}

Result<void> KeybinderShortcut::grab(ParsedShortcut const& shortcut)
{
    Result<void> outcome;
    bool const ran = MainLoop::run_and_wait([&] {
        // Binding the same keys twice would run the handler twice for one press.
        if (m_grabbed == shortcut)
            return;
        std::string accelerator = accelerator_of(shortcut);
        // The new keys are bound before the old ones are let go, so a refusal leaves the earlier
        // shortcut working.
        if (!keybinder_bind(accelerator.c_str(), on_key, this)) {
            outcome = error("The shortcut " + accelerator + " could not be registered: another application may be using it.");
            return;
        }
        if (m_grabbed)
            keybinder_unbind(m_accelerator.c_str(), on_key);
        m_grabbed = shortcut;
        m_accelerator = std::move(accelerator);
    });
    if (!ran)
        return error(MAIN_LOOP_ENDED);
    return outcome;
}

void KeybinderShortcut::release()
{
    MainLoop::run_and_wait([&] {
        if (!m_grabbed)
            return;
        // Unbinding takes the string that was bound, which is why it is kept beside the shortcut.
        keybinder_unbind(m_accelerator.c_str(), on_key);
        m_grabbed.reset();
        m_accelerator.clear();
    });
}

} // namespace lumvexa::host
