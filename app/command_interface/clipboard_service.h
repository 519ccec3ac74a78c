#pragma once

// The desktop clipboard as command bodies see it. The host implements it over GtkClipboard; tests
// use fakes.

#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumvexa {

// 8-bit RGBA pixels, rows top to bottom without padding.
struct RgbaImage {
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::vector<uint8_t> pixels;
};

// An image on the clipboard: encoded bytes whose leading bytes name a format the image library
// reads, or pixels the desktop decoded from another image type; an image of another type whose
// header declares more than the pixel limit (image_core) comes as that size without pixels.
using ClipboardImageData = std::variant<std::string, RgbaImage>;

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The clipboard's image, nothing when it holds none: its targets are checked first, then
    // "image/png", "image/tiff" and any other image type are tried in this order. Fails with the
    // desktop's error text. Any thread; blocks until the desktop answers.
    [[nodiscard]] virtual Result<std::optional<ClipboardImageData>> read_image() = 0;

    // Whether the clipboard's targets name an image type. Fails with the desktop's error text. Any
    // thread; blocks until the desktop answers.
    [[nodiscard]] virtual Result<bool> offers_image() = 0;

    // How often another application took the clipboard in this run; the application's own writes
    // do not count. Any thread.
    [[nodiscard]] virtual uint64_t change_count() = 0;
    // Waits until the change count differs from `seen` or `timeout` passed, and answers the count.
    virtual uint64_t wait_for_change(uint64_t seen, std::chrono::milliseconds timeout) = 0;
};

} // namespace lumvexa
