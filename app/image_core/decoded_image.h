#pragma once

// Decoding of image files into the pixel layouts the application works with: grey, grey + alpha,
// RGB or RGBA, each with 8-bit, 16-bit or 32-bit float samples.

#include "core/file_descriptor.h"
#include "core/glib_memory.h"
#include "core/result.h"
#include "image_core/decode_turn.h"
#include "image_core/image_failure.h"
#include "image_core/image_format.h"
#include "image_core/picture_metadata.h"
#include "image_core/pixel_verdicts.h"
#include "image_core/vips_handle.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace lumvexa::image_core {

enum class SampleDepth : uint8_t {
    U8,
    U16,
    F32,
};

struct PixelLayout {
    uint8_t channels { 0 }; // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    SampleDepth depth { SampleDepth::U8 };

    [[nodiscard]] size_t bytes_per_sample() const { return depth == SampleDepth::U8 ? 1 : depth == SampleDepth::U16 ? 2
                                                                                                                    : 4; }
    [[nodiscard]] size_t bytes_per_pixel() const { return channels * bytes_per_sample(); }
    bool operator==(PixelLayout const&) const = default;
};

// "Grayscale", "sRGB + Alpha", "sRGB 16-bit", "Other" ...
[[nodiscard]] std::string_view color_space_text(PixelLayout);

// Pixels as decoded, row-major without padding. Immutable once made; share it by shared_ptr<const>.
struct DecodedImage {
    uint32_t width { 0 };
    uint32_t height { 0 };
    PixelLayout layout;
    std::unique_ptr<uint8_t, GFree> pixels;

    [[nodiscard]] size_t row_bytes() const { return size_t(width) * layout.bytes_per_pixel(); }
    [[nodiscard]] uint8_t const* row(uint32_t y) const { return pixels.get() + y * row_bytes(); }
};

// The format named by the leading bytes of the open file `fd` (read with pread: its offset stays);
// nothing when they name none.
[[nodiscard]] std::optional<ImageFormat> format_at_start(int fd);

// The format named by the file's leading bytes, else by its extension; nothing inside when neither
// names one. Fails with the I/O error's text when the file cannot be opened or read, and when it is
// not a regular file (a FIFO or device never blocks).
[[nodiscard]] Result<std::optional<ImageFormat>> detect_format(std::filesystem::path const&);

// An opened image: the header is read and checked against the pixel limit; the pixels are decoded
// only when asked. Any thread; one thread at a time per object.
class ImageSource {
public:
    // Reads the header of a regular file with the decoder of `format`, never another one; answers
    // why not when that fails: not readable, damaged (also for formats without a decoder here) or
    // too large (also when the decoder refused a header that declares more than the pixel limit).
    [[nodiscard]] static std::variant<ImageSource, ImageFailure> examine(std::filesystem::path const&, ImageFormat);
    // The same, failing with the failure's text.
    [[nodiscard]] static Result<ImageSource> open(std::filesystem::path const&, ImageFormat);

    [[nodiscard]] ImageFormat format() const { return m_format; }
    [[nodiscard]] uint32_t width() const { return m_width; }
    [[nodiscard]] uint32_t height() const { return m_height; }
    [[nodiscard]] PixelLayout layout() const { return m_layout; }
    // Frames or pages the file holds (animations, multi-page TIFF); 1 for a still image.
    [[nodiscard]] int pages() const { return m_pages; }
    // The EXIF orientation tag (1 to 8), 1 when there is none.
    [[nodiscard]] int orientation() const { return m_orientation; }
    // The size of the picture as shown: the stored size turned as the orientation says.
    [[nodiscard]] uint32_t upright_width() const;
    [[nodiscard]] uint32_t upright_height() const;

    // Decodes every pixel into memory, as stored (a large image after waiting for its decode turn),
    // and tells the file's pixel verdict. Fails with the damaged text; the decoder's own text goes to
    // standard error.
    [[nodiscard]] Result<DecodedImage> decode();
    // Decodes every pixel into memory and turns them as the orientation says: the picture as shown.
    // Fails like decode().
    [[nodiscard]] Result<DecodedImage> decode_upright();
    // The metadata that goes with the pixels when they are rewritten upright.
    [[nodiscard]] PictureMetadata metadata() const { return PictureMetadata::of(m_image.get()); }
    // Decodes every pixel without keeping them (in sequence, a few rows at a time; a large image in
    // its decode turn, taken with `urgency`) and tells the file's pixel verdict. Fails like decode().
    [[nodiscard]] Result<void> verify(DecodeUrgency urgency);
    // The pixel verdict a decode of this file's version told, waiting for one under way (never ask
    // it while this object decodes); nothing when none did.
    [[nodiscard]] std::optional<PixelVerdict> told_verdict() const { return awaited_verdict(m_file.get()); }

private:
    ImageSource(FileDescriptor file, VipsImagePtr image, ImageFormat, PixelLayout, int pages, int orientation);

    // Pixels are read through the descriptor that was checked, until the image is gone.
    FileDescriptor m_file;
    VipsImagePtr m_image;
    ImageFormat m_format;
    uint32_t m_width;
    uint32_t m_height;
    PixelLayout m_layout;
    int m_pages;
    int m_orientation;
};

// Why the picture of `source` cannot be shown for its pixel data: damaged when a decode of the
// file's version told so, or else when its pixels, verified now, do not decode. Nothing when they
// do. Any thread.
[[nodiscard]] std::optional<ImageFailure> find_damage(ImageSource&);

// The check of the pixels of the image in the file `fd` (not taken) while a web view is handed the
// file itself, which it decodes in part when the data is damaged: claimed at once, so that the
// pixel verdict of the file's version waits for it, and made by run(), through an opening of the
// file of its own. Nothing is decoded when a verdict is known. Any thread.
class PixelCheck {
public:
    explicit PixelCheck(int fd);
    void run();

private:
    FileDescriptor m_file;
    PixelJudging m_judging;
};

// The image in the file at `path` with the decoder its leading bytes name, else its extension,
// header only; or why it cannot be shown (a file that cannot be read, no decoder or broken content,
// over the pixel limit). Any thread.
[[nodiscard]] std::variant<ImageSource, ImageFailure> examine_image_file(std::filesystem::path const& path);
// The same, failing with the failure's text.
[[nodiscard]] Result<ImageSource> open_image_file(std::filesystem::path const& path);

// The size an image's header declares; no pixel is decoded.
struct DeclaredSize {
    uint64_t width { 0 };
    uint64_t height { 0 };

    [[nodiscard]] uint64_t pixels() const { return width * height; }
};

// The size the header of the image in the open file `fd` (not taken) declares, as `header`, the
// header read by the decoder of `format`, has it; of a GIF, each side the larger of that and its
// logical screen: libnsgif takes a screen over 2048 pixels for a broken one and sizes the picture
// by its frames, web views by the screen. The pixel limit holds for this size. Any thread.
[[nodiscard]] DeclaredSize declared_size(ImageFormat format, int fd, VipsImage const* header);

// What an image's header declares of its pixels, as its decoder gives them; no pixel is decoded.
struct DeclaredPixels {
    ImageFormat format {};
    DeclaredSize size;
    // The bytes of one pixel: its bands × the bytes of a sample.
    uint64_t pixel_bytes { 0 };
    // Frames or pages the file holds; 1 for a still image.
    uint64_t frames { 1 };
};

// The pixels `header`, the header read by the decoder of `format` from the open file `fd` (not
// taken), declares, of the size declared_size tells. Any thread.
[[nodiscard]] DeclaredPixels declared_pixels(ImageFormat format, int fd, VipsImage* header);

// The pixels declared by the header of the image in the open file `fd` (not taken), read with the
// decoder of the format its leading bytes name and no other. Fails with the reason. Any thread.
[[nodiscard]] Result<DeclaredPixels> read_declared_pixels(int fd);

// The libvips loader that reads `format` from a VipsSource; nothing for formats without one.
[[nodiscard]] char const* source_loader(ImageFormat);

// Reads the header from `source` with the decoder of `format` only; nothing, with libvips' error
// set, when that fails or the format has no such decoder.
[[nodiscard]] VipsImage* load_source(ImageFormat, VipsSource*);

// Reads the header of the image in `fd` (not taken) with the decoder of `format` only: libvips' own,
// or ImageMagick for BMP and ICO (of an icon, the image that is shown); nothing, with libvips' error
// set, when that fails or the format has no decoder.
[[nodiscard]] VipsImage* load_image(ImageFormat, int fd);

// A view of decoded pixels as a libvips image; `image` must outlive it.
[[nodiscard]] Result<VipsImagePtr> wrap_decoded(DecodedImage const& image);

// The pixels of `image`, whose bands and sample format are those of `layout`, computed into memory.
// Fails with libvips' error text.
[[nodiscard]] Result<DecodedImage> decoded_from(VipsImage* image, PixelLayout layout);

} // namespace lumvexa::image_core
