#pragma once

#include <optional>
#include <string>

namespace lumvexa::host {

// How a window is made. Sizes and positions are logical pixels; a window without a position is
// centred.
struct WindowSpec {
    std::string label;
    std::string url; // a page of the application, relative to app://localhost/
    std::string title;
    std::optional<int> x {};
    std::optional<int> y {};
    int width { 800 };
    int height { 600 };
    std::optional<int> min_width;
    std::optional<int> min_height;
    std::optional<int> max_width {};
    std::optional<int> max_height {};
    bool resizable { true };
    bool decorated { true };
    bool visible { true };
    // Whether the window takes the keyboard focus when it is first shown.
    bool focus { true };
    bool skip_taskbar { false }; // also left out of the pager
    bool always_on_top { false };
    bool on_all_workspaces { false };
    bool focusable { true };
    bool transparent { false }; // no background: the page paints every pixel
    // The label of the window this one belongs to and stays above (transient for it).
    std::optional<std::string> owner {};
};

} // namespace lumvexa::host
