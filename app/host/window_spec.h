#pragma once

#include <optional>
#include <string>

namespace lumvexa::host {

// How a window is made. Sizes are logical pixels; a window without a position is centred.
struct WindowSpec {
    std::string label;
    std::string url; // a page of the application, relative to app://localhost/
    std::string title;
    int width { 800 };
    int height { 600 };
    std::optional<int> min_width;
    std::optional<int> min_height;
    bool resizable { true };
    bool decorated { true };
    bool visible { true };
};

} // namespace lumvexa::host
