#pragma once

// The clipboard's image as pixels and as a PNG file in the cache folder's "clipboard": shared by
// pinning the clipboard, clipboard auto-pin and save_clipboard_image_to_temp. Any thread.

#include "command_interface/clipboard_service.h"
#include "core/result.h"
#include "image_core/image_failure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumvexa {

// Why the clipboard's image was not taken: the picture's reason, and the text that tells it with the
// decoder's or the desktop's details.
struct ClipboardImageFailure {
    image_core::ImageFailure reason;
    std::string text;
};

// Decodes bytes of any format the image library knows (found from their content) into RGBA. Fails
// as damaged with "Failed to decode clipboard image: " and the library's text, or as too large.
[[nodiscard]] std::variant<RgbaImage, ClipboardImageFailure> decode_clipboard_image(std::string_view bytes);

// The clipboard's image as RGBA; nothing when it holds none (or there is no clipboard). A clipboard
// that does not answer is not readable.
[[nodiscard]] std::variant<std::optional<RgbaImage>, ClipboardImageFailure> take_clipboard_image(Clipboard*);
// The same, failing with the failure's text.
[[nodiscard]] Result<std::optional<RgbaImage>> read_clipboard_image_rgba(Clipboard*);

// Writes the pixels as an 8-bit RGBA PNG named "clipboard-<ns since the epoch>.png" in the cache
// folder's "clipboard" and answers its path. Fails with "Clipboard image has invalid dimensions"
// when the pixels are fewer than width × height × 4, or with the encoder's or the write's text.
[[nodiscard]] Result<std::string> save_clipboard_image(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);

} // namespace lumvexa
