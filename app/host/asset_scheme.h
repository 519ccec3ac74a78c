#pragma once

// The `asset://localhost/<percent-encoded absolute path>` scheme: local image files for the pages,
// streamed, readable by canvases (CORS), and only those the scope allows (403 otherwise). With
// lumvexaFit=<box> in the query an image is answered scaled down to fit a box × box square, made
// off the main thread; a file that cannot be scaled is served as it is. An image with an orientation
// tag is always answered with a copy turned upright, so every page shows it as the thumbnails,
// the comparison and the saved file see it, and an image the web view does not decode
// (web_view_decodes) with a copy of its pixels. An image too large to hand a page whole, and a file
// far larger than its picture needs, are answered with a copy. When no copy that it needs can be
// made, the answer is 422 (image_for_web_view). A copy made here tells whether the file's pixels
// decode; the file itself is checked while the web view decodes it, so that a page which asks once
// its load is done hears whether it showed a part of a damaged picture.

#include "core/file_descriptor.h"
#include "host/gobject.h"
#include "image_core/decoded_image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <webkit2/webkit2.h>

namespace lumvexa::host {

// Whether a page may read the file at `path`; asked for the path as requested and again for the
// path with its links resolved.
using AssetScope = std::function<bool(std::string const& path)>;

// A file a page may read, opened once: what is served is what was checked.
struct AssetFile {
    FileDescriptor file;
    int64_t size { 0 };
    std::string mime;
    // A file of the application's own cache folder (a thumbnail it made): whole by its making, and
    // no view asks after its pixels.
    bool made_here { false };
};

// Opens the absolute `requested` path for a page: the scope must allow it and its resolved path,
// and the resolved path must open, not through a link, as a regular file (a FIFO or device put
// there after the check is refused without blocking). Nothing when refused. Any thread.
[[nodiscard]] std::optional<AssetFile> open_asset(std::string const& requested, AssetScope const& scope);

// What a page is answered for a file it may read.
struct AssetBody {
    GObjectPtr<GInputStream> stream;
    int64_t size { 0 };
    std::string mime;
    // For the file itself, of which the web view shows the part that decodes when its pixel data is
    // damaged: the check of its pixels, claimed with the answer, to run once it is sent.
    std::unique_ptr<image_core::PixelCheck> check;
};

// The body for `file` asked for with the box `fit` (0 for the file itself): a copy made here or the
// whole file from its first byte up to its checked `size` with the check of its pixels (none for a
// file made here), as image_for_web_view decides; nothing when the image cannot be shown. Any thread.
[[nodiscard]] std::optional<AssetBody> asset_body(AssetFile file, uint32_t fit);

// The box edge in pixels of the scaled-down copy that `uri` asks for with the query value
// lumvexaFit (1 to MAX_PREVIEW_BOX); 0 when it asks for the file itself.
[[nodiscard]] uint32_t preview_box(char const* uri);

// Requests are answered off the main thread; the scope is called there too.
void register_asset_scheme(WebKitWebContext* context, AssetScope scope);

} // namespace lumvexa::host
