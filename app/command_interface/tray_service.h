#pragma once

// The application's icon in the desktop's status area and its menu. The host implements it with a
// status-notifier indicator, which shows nothing where no tray host runs; tests use fakes. A click
// on an item reaches the shell as the item's id. Any thread.

#include "core/result.h"

#include <string>
#include <vector>

namespace lumvexa {

struct TrayMenuEntry {
    std::string id {}; // empty for an entry without an action of its own
    std::string text {};
    bool enabled { true };
    bool separator { false };

    bool operator==(TrayMenuEntry const&) const = default;
};

class Tray {
public:
    virtual ~Tray() = default;

    // Replaces the whole menu.
    [[nodiscard]] virtual Result<void> set_menu(std::vector<TrayMenuEntry> const& entries) = 0;
};

} // namespace lumvexa
