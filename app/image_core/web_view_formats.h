#pragma once

// The one list of what the web view (WebKitGTK) decodes itself: formats, and of BMP and ICO the
// header variants. Every other image reaches a page as a copy the native side makes. Found by
// trying each variant in the web view; the end-to-end test test_web_view_formats holds this list
// to it.

namespace lumvexa::image_core {

// Whether the web view shows the image in the open file `fd` (not taken; its offset stays) as the
// native side reads it: PNG, JPEG, GIF, WebP and AVIF; BMP and the bitmap or PNG an icon shows, in
// the variants the web view reads alike. False for every other format (TIFF, HEIF ...) and for
// content it cannot tell. Any thread.
[[nodiscard]] bool web_view_decodes(int fd);

} // namespace lumvexa::image_core
