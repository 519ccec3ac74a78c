#pragma once

// The one system-wide keyboard shortcut of the application. The host implements it with a key grab
// on the desktop's root window; tests use fakes. Any thread: the grab itself runs on the main
// thread and the caller waits for it.

#include "core/result.h"

#include <cstdint>
#include <string>

namespace lumvexa {

// A key with the modifiers that must be held; Lock and NumLock play no part.
struct ParsedShortcut {
    enum Modifier : uint8_t {
        Ctrl = 1,
        Alt = 2,
        Shift = 4,
        Super = 8,
    };
    uint8_t modifiers { 0 };
    std::string key; // the key's X keysym name, such as "a", "F5" or "space"

    bool operator==(ParsedShortcut const&) const = default;
};

class GlobalShortcut {
public:
    virtual ~GlobalShortcut() = default;

    // Grabs `shortcut` in place of the one grabbed before. When the grab fails (another
    // application holds the keys) the earlier grab stays and the desktop's refusal is answered.
    [[nodiscard]] virtual Result<void> grab(ParsedShortcut const& shortcut) = 0;
    // Lets the grabbed shortcut go; nothing when none is grabbed.
    virtual void release() = 0;
};

} // namespace lumvexa
