/*
 * Takes an image file from its first bytes to decoded samples. The format picks a libvips loader
 * or ImageMagick, the loaded header is checked against the pixel limit, and the image is brought
 * to a plain layout; only then does an ImageSource exist, which owns both the descriptor and the
 * image reading from it. Its pixels are computed later, by decode() or verify(), each of which
 * holds a decode turn and tells a verdict on the file. Failures of libvips are returned as null
 * with the reason left in its error buffer, which the callers take from there.
 */
#include "image_core/decoded_image.h"

#include "core/files.h"
#include "core/text.h"
#include "image_core/bitmap_headers.h"
#include "image_core/decode_turn.h"
#include "image_core/orientation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace lumvexa::image_core {

namespace fs = std::filesystem;

// Only the bytes read are compared: the span ends at their count, so the zero fill of `head` is
// not taken for content of a short file.
std::optional<ImageFormat> format_at_start(int fd)
{
    std::array<uint8_t, SIGNATURE_BYTES> head {};
    return format_from_signature(std::span(head.data(), read_at(fd, 0, head)));
}

// The content decides before the name: the extension is asked only where the signature names no
// format. A file that cannot be opened or read is an error, while an unknown format is an empty
// optional; examine_image_file tells the two apart.
Result<std::optional<ImageFormat>> detect_format(fs::path const& path)
{
    auto const file = TRY(open_regular_file(path));
    std::array<uint8_t, SIGNATURE_BYTES> head {};
    ssize_t count;
    // A signal can interrupt the read before any byte arrives; that is no failure of the file.
    do
        count = ::read(file.get(), head.data(), head.size());
    while (count < 0 && errno == EINTR);
    if (count < 0)
        return error(system_error_text(errno));
    if (auto format = format_from_signature(std::span(head.data(), size_t(count))))
        return format;
    return format_from_extension(path);
}

namespace {

// Puts its message into libvips' error buffer, so that callers find a reason there just as after a
// loader that failed.
VipsImage* unsupported(ImageFormat format)
{
    vips_error("decode", "The image format %s is not supported", std::string(format_name(format)).c_str());
    return nullptr;
}

// ImageMagick takes the four bytes behind a 52-byte BMP header, where the pixels begin, for an
// alpha mask; that header has none, and the colours are of 8 bits.
bool without_misread_alpha(VipsImagePtr& image, DibHeader const& dib)
{
    // True also means that nothing had to be done; false means that libvips failed.
    if (dib.size != 52 || !vips_image_hasalpha(image.get()))
        return true;
    // Keeps all bands but the last, so RGBA becomes RGB. The conversion to sRGB then gives 8-bit
    // samples, and with_full_range_channels, which runs next, must see those.
    return replace(image, [](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", in->Bands - 1, nullptr); })
        && replace(image, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); });
}

// ImageMagick widens most bit fields narrower than its samples by a shift alone: a 4-bit 15 reads
// 240 of 255, a 1-bit alpha of 1 reads 128 (half transparent). Each such channel is widened again
// from its own bits, the top ones of each sample, to the full range: value × the largest sample /
// the field's largest value, rounded.
bool with_full_range_channels(VipsImagePtr& image, DibHeader const& dib)
{
    bool const deep = image->BandFmt == VIPS_FORMAT_USHORT;
    int const bands = image->Bands;
    // The masks describe three colours and an alpha, so grey images and other sample types stay as
    // they are.
    if ((!deep && image->BandFmt != VIPS_FORMAT_UCHAR) || bands < 3 || bands > 4)
        return true;
    int const sample_bits = deep ? 16 : 8;
    // The bits of each band's field (RGBA in the masks' order) where fewer than a sample's, else 0.
    std::array<int, 4> narrow {};
    // The count of set bits is the field's width: a 5-6-5 pixel gives 5, 6 and 5 for 8-bit
    // samples. An absent field has mask 0 and so gives 0, which leaves its band unchanged.
    for (int band = 0; band < bands; ++band)
        if (int const bits = std::popcount(dib.masks[size_t(band)]); bits < sample_bits)
            narrow[size_t(band)] = bits;
    if (std::ranges::all_of(narrow, [](int bits) { return bits == 0; }))
        return true;
    // For every band, what each sample read becomes.
    uint32_t const samples = 1u << sample_bits;
    // Laid out like a one-row image, one pixel for each sample value: the entry of sample s in
    // band b is at s × bands + b.
    std::vector<uint16_t> table(size_t(samples) * size_t(bands));
    for (int band = 0; band < bands; ++band) {
        int const bits = narrow[size_t(band)];
        uint32_t const largest = (1u << bits) - 1;
        // For a 4-bit field in 8-bit samples, 240 >> 4 is 15, and (15 × 255 + 7) / 15 gives 255;
        // for a 5-bit one, 128 >> 3 is 16, and (16 × 255 + 15) / 31 gives 132. With 0 bits
        // `largest` is 0 too, so the division must stay behind the test. The product fits 32 bits:
        // at most 32767 × 65535, for 15 bits of a 16-bit sample.
        for (uint32_t read = 0; read < samples; ++read)
            table[read * uint32_t(bands) + uint32_t(band)]
                = uint16_t(bits == 0 ? read : ((read >> (sample_bits - bits)) * (samples - 1) + largest / 2) / largest);
    }
    // The table is copied, as the image computes its pixels after this function has returned. The
    // mapped image takes the sample type of the lookup, so for 8-bit images the lookup is cast
    // first; its values are then at most 255 and lose nothing.
    VipsImagePtr lookup(vips_image_new_from_memory_copy(table.data(), table.size() * sizeof(uint16_t), int(samples), 1, bands, VIPS_FORMAT_USHORT));
    return lookup && (deep || replace(lookup, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); }))
        && replace(image, [&](VipsImage* in, VipsImage** out) { return vips_maplut(in, out, lookup.get(), nullptr); });
}

// BMP and ICO have no decoder of libvips' own: ImageMagick reads them, told the format so that it
// never guesses one from the content, and of an icon the image that is shown. It reads through the
// descriptor already checked.
VipsImage* load_with_magick(ImageFormat format, int fd)
{
    auto const name = std::string(format_name(format)) + ":/proc/self/fd/" + std::to_string(fd);
    auto const icon = format == ImageFormat::Ico ? shown_icon_entry(fd) : std::nullopt;
    VipsImage* out = nullptr;
    // Without a readable icon directory page 0 is asked for, and the loader decides whether the
    // file opens.
    if (vips_magickload(name.c_str(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_ERROR, "page", icon ? int(icon->index) : 0, nullptr)
        != 0)
        return nullptr;
    VipsImagePtr image(out);
    if (format == ImageFormat::Bmp) {
        auto const dib = read_bmp_header(fd);
        // The alpha band goes first, since the widening depends on the bands and sample size that
        // are left. Without a readable header the image stays as ImageMagick gave it.
        if (dib && !(without_misread_alpha(image, *dib) && with_full_range_channels(image, *dib)))
            return nullptr;
    }
    return image.release();
}

} // namespace

// Null tells callers that the format is not read through a VipsSource. open_checked_image also
// compares these names with the nickname of the loader libvips finds, so they must be libvips'
// exact nicknames.
char const* source_loader(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png: return "pngload_source";
    case ImageFormat::Jpeg: return "jpegload_source";
    case ImageFormat::Gif: return "gifload_source";
    case ImageFormat::WebP: return "webpload_source";
    case ImageFormat::Tiff: return "tiffload_source";
    case ImageFormat::Avif:
    case ImageFormat::Heif: return "heifload_source";
    default: return nullptr;
    }
}

// The caller keeps its own reference to `source` and owns the image returned.
VipsImage* load_source(ImageFormat format, VipsSource* source)
{
    char const* loader = source_loader(format);
    if (!loader)
        return unsupported(format);
    VipsImage* out = nullptr;
    // With sequential access rows are decoded from the top as they are asked for. Failing on
    // errors keeps a damaged or truncated file from passing as a picture with parts missing.
    if (vips_call(loader, source, &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_ERROR, nullptr) != 0)
        return nullptr;
    return out;
}

namespace {

// The logical screen a GIF's header declares, in fixed fields; nothing when the file is shorter.
std::optional<DeclaredSize> gif_screen(int fd)
{
    std::array<uint8_t, 10> header {};
    if (read_at(fd, 0, header) != header.size())
        return std::nullopt;
    // Both sides are stored low byte first: 0x80 0x02 is 0x80 | 0x02 << 8, or 640.
    return DeclaredSize { uint64_t(header[6] | header[7] << 8), uint64_t(header[8] | header[9] << 8) };
}

// The size declared by a header that the format's decoder refused to open: libheif and ImageMagick
// refuse pictures over limits of their own before the application's limit is asked, libnsgif a
// screen without a frame it reads. libheif's header is read again with its size limit lifted (no
// pixel is decoded); the sizes of a BMP and a GIF are in fixed fields of their headers. Nothing for
// other formats and for headers that say no size.
std::optional<DeclaredSize> size_behind_refusal(ImageFormat format, int fd)
{
    if (format == ImageFormat::Heif || format == ImageFormat::Avif) {
        // The refused load may have left the offset anywhere, and the header must be read from the
        // first byte.
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return std::nullopt;
        std::unique_ptr<VipsSource, decltype(&g_object_unref)> const source(vips_source_new_from_descriptor(fd), &g_object_unref);
        VipsImage* header = nullptr;
        if (!source || vips_heifload_source(source.get(), &header, "unlimited", TRUE, nullptr) != 0) {
            // The caller already holds the first refusal's reason; this second message would
            // otherwise turn up in the text of a later error.
            vips_error_clear();
            return std::nullopt;
        }
        VipsImagePtr const owned(header);
        return DeclaredSize { uint64_t(header->Xsize), uint64_t(header->Ysize) };
    }
    if (format == ImageFormat::Gif)
        return gif_screen(fd);
    if (format != ImageFormat::Bmp)
        return std::nullopt;
    auto const dib = read_bmp_header(fd);
    // The width is signed: a negative one would become a huge number in the cast below and pass
    // for a picture over the limit.
    if (!dib || dib->width <= 0 || dib->height == 0)
        return std::nullopt;
    return DeclaredSize { uint64_t(dib->width), dib->height };
}

} // namespace

// The caller owns the image returned and must keep `fd` open while pixels are still to be read
// from it.
VipsImage* load_image(ImageFormat format, int fd)
{
    if (format == ImageFormat::Bmp || format == ImageFormat::Ico)
        return load_with_magick(format, fd);
    VipsSource* source = vips_source_new_from_descriptor(fd);
    if (!source)
        return nullptr;
    VipsImage* out = load_source(format, source);
    // An image that was made holds a reference of its own to the source, so this one is dropped on
    // success and failure alike.
    g_object_unref(source);
    return out;
}

namespace {

// Brings a loaded image to one of the layouts the application names: up to four bands of 8-bit,
// 16-bit or float samples, colour in RGB.
Result<PixelLayout> normalise(VipsImagePtr& image)
{
    // Packed codings are undone first, because the steps below read bands and sample types, which
    // describe plain samples only once the image is unpacked.
    bool ok = true;
    if (image->Coding == VIPS_CODING_RAD)
        ok = replace(image, [](VipsImage* in, VipsImage** out) { return vips_rad2float(in, out, nullptr); });
    else if (image->Coding == VIPS_CODING_LABQ)
        ok = replace(image, [](VipsImage* in, VipsImage** out) { return vips_LabQ2sRGB(in, out, nullptr); });
    if (!ok)
        return error(take_vips_error());

    // The guess is used rather than the stored interpretation, which can contradict the image's
    // bands and sample type. Grey and RGB kinds are not listed and stay as they are.
    switch (vips_image_guess_interpretation(image.get())) {
    case VIPS_INTERPRETATION_CMYK:
    case VIPS_INTERPRETATION_LAB:
    case VIPS_INTERPRETATION_LABS:
    case VIPS_INTERPRETATION_LCH:
    case VIPS_INTERPRETATION_CMC:
    case VIPS_INTERPRETATION_XYZ:
    case VIPS_INTERPRETATION_YXY:
    case VIPS_INTERPRETATION_HSV:
        ok = replace(image, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); });
        break;
    default:
        break;
    }
    // Cut only after the colour conversion: CMYK with alpha has five bands and becomes RGB with
    // alpha, four, whereas cutting first would lose its alpha.
    if (ok && image->Bands > 4)
        ok = replace(image, [](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 4, nullptr); });
    if (!ok)
        return error(take_vips_error());

    PixelLayout layout { uint8_t(image->Bands), SampleDepth::F32 };
    VipsBandFormat wanted = VIPS_FORMAT_FLOAT;
    // Signed samples take the depth of the unsigned ones, and the cast clips their negative values
    // to 0. Types not listed, such as 32-bit integers and doubles, become float.
    switch (image->BandFmt) {
    case VIPS_FORMAT_UCHAR:
    case VIPS_FORMAT_CHAR:
        layout.depth = SampleDepth::U8;
        wanted = VIPS_FORMAT_UCHAR;
        break;
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_SHORT:
        layout.depth = SampleDepth::U16;
        wanted = VIPS_FORMAT_USHORT;
        break;
    default:
        break;
    }
    if (image->BandFmt != wanted && !replace(image, [wanted](VipsImage* in, VipsImage** out) { return vips_cast(in, out, wanted, nullptr); }))
        return error(take_vips_error());
    return layout;
}

} // namespace

DeclaredSize declared_size(ImageFormat format, int fd, VipsImage const* header)
{
    DeclaredSize size { uint64_t(header->Xsize), uint64_t(header->Ysize) };
    // Each side takes the larger value: an image of 100 × 500 on a screen of 300 × 200 counts as
    // 300 × 500.
    if (auto const screen = format == ImageFormat::Gif ? gif_screen(fd) : std::nullopt)
        size = { std::max(size.width, screen->width), std::max(size.height, screen->height) };
    return size;
}

// Describes the image as the loader gives it, before normalise: 16-bit RGBA has 4 × 2 = 8 bytes a
// pixel.
DeclaredPixels declared_pixels(ImageFormat format, int fd, VipsImage* header)
{
    return DeclaredPixels {
        .format = format,
        .size = declared_size(format, fd, header),
        .pixel_bytes = uint64_t(header->Bands) * uint64_t(vips_format_sizeof(header->BandFmt)),
        .frames = uint64_t(std::max(1, vips_image_get_n_pages(header))),
    };
}

// Loads the image for its header alone and does not ask the pixel limit, so a size over it is
// still reported.
Result<DeclaredPixels> read_declared_pixels(int fd)
{
    ensure_vips();
    auto const format = format_at_start(fd);
    if (!format)
        return error("unknown image format");
    VipsImagePtr const header(load_image(*format, fd));
    if (!header)
        return error(take_vips_error("cannot read the image header"));
    return declared_pixels(*format, fd, header.get());
}

std::string_view color_space_text(PixelLayout layout)
{
    if (layout.depth == SampleDepth::F32)
        return "Other";
    // Depth changes the text for one, three and four channels; grey with alpha reads the same at 8
    // and 16 bits.
    bool const deep = layout.depth == SampleDepth::U16;
    switch (layout.channels) {
    case 1: return deep ? "Grayscale 16-bit" : "Grayscale";
    case 2: return "Grayscale + Alpha";
    case 3: return deep ? "sRGB 16-bit" : "sRGB";
    case 4: return deep ? "sRGB 16-bit + Alpha" : "sRGB + Alpha";
    default: return "Other";
    }
}

// The sizes come from m_image, since the parameter `image` has been moved from by then; m_image
// must therefore be declared before them.
ImageSource::ImageSource(FileDescriptor file, VipsImagePtr image, ImageFormat format, PixelLayout layout, int pages, int orientation)
    : m_file(std::move(file))
    , m_image(std::move(image))
    , m_format(format)
    , m_width(uint32_t(m_image->Xsize))
    , m_height(uint32_t(m_image->Ysize))
    , m_layout(layout)
    , m_pages(pages)
    , m_orientation(orientation)
{
}

// The pixel limit is asked before anything is decoded, and also where the loader refused the file,
// so that a picture too large is not reported as damaged.
std::variant<ImageSource, ImageFailure> ImageSource::examine(fs::path const& path, ImageFormat format)
{
    ensure_vips();
    auto file = open_regular_file(path);
    if (!file)
        return ImageFailure { ImageFailure::Kind::NotReadable };
    VipsImagePtr image(load_image(format, file->get()));
    if (!image) {
        // Taken before size_behind_refusal, which can clear libvips' error buffer.
        auto const reason = take_vips_error("no decoder");
        if (auto const declared = size_behind_refusal(format, file->get()))
            if (auto const too_large = over_pixel_limit(declared->width, declared->height))
                return *too_large;
        std::fprintf(stderr, "image: %s: %s\n", path.c_str(), reason.c_str());
        return ImageFailure { ImageFailure::Kind::Damaged };
    }
    auto const declared = declared_size(format, file->get(), image.get());
    if (auto const too_large = over_pixel_limit(declared.width, declared.height))
        return *too_large;
    // Pages and orientation are read from the loader's own image, before normalise replaces it
    // with derived ones.
    int const pages = std::max(1, vips_image_get_n_pages(image.get()));
    int const orientation = orientation_of(image.get());
    auto const layout = normalise(image);
    if (!layout)
        return ImageFailure { ImageFailure::Kind::Damaged };
    // The descriptor moves into the result because the pixels are still to be read through it.
    return ImageSource(file.release_value(), std::move(image), format, *layout, pages, orientation);
}

namespace {

// The image examined, or its failure's text.
Result<ImageSource> opened(std::variant<ImageSource, ImageFailure> examined)
{
    if (auto* failure = std::get_if<ImageFailure>(&examined))
        return failure->as_error();
    return std::get<ImageSource>(std::move(examined));
}

} // namespace

Result<ImageSource> ImageSource::open(fs::path const& path, ImageFormat format)
{
    return opened(examine(path, format));
}

// Two levels of failure: an error from detect_format means the file could not be read, an empty
// optional that it was read but no format was recognised.
std::variant<ImageSource, ImageFailure> examine_image_file(fs::path const& path)
{
    auto const format = detect_format(path);
    if (!format)
        return ImageFailure { ImageFailure::Kind::NotReadable };
    if (!*format)
        return ImageFailure { ImageFailure::Kind::Damaged };
    return ImageSource::examine(path, **format);
}

Result<ImageSource> open_image_file(fs::path const& path)
{
    return opened(examine_image_file(path));
}

namespace {

// The damaged text for a decode that failed with `reason`, whose verdict it tells unless the pixels
// found no memory to go into.
Error failed_decode(PixelJudging& judging, std::string const& reason)
{
    std::fprintf(stderr, "image: decoding failed: %s\n", reason.c_str());
    // A lack of memory says nothing about the file, so no verdict is told then. The caller gets
    // the damaged text either way, and the real reason goes to stderr.
    if (reason != NO_MEMORY_FOR_PIXELS)
        judging.tell(PixelVerdict::Damaged);
    return error(DAMAGED_TEXT);
}

} // namespace

Result<DecodedImage> ImageSource::decode()
{
    // Declared first and so destroyed last: the turn covers the whole computation and ends when
    // decode() returns.
    auto const turn = DecodeTurn::wait(uint64_t(m_width) * m_height, DecodeUrgency::Background);
    PixelJudging judging(m_file.get());
    auto computed = compute_pixels(m_image.get());
    if (!computed)
        return failed_decode(judging, computed.error());
    judging.tell(PixelVerdict::Whole);
    auto pixels = computed.release_value();
    DecodedImage image { m_width, m_height, m_layout, std::move(pixels) };
    // Readers of the result step through it by row_bytes(), so libvips' row must have that length,
    // such as 600 bytes for 100 pixels of 16-bit RGB.
    if (VIPS_IMAGE_SIZEOF_LINE(m_image.get()) != image.row_bytes())
        return error("decoder answered rows of the wrong size");
    return image;
}

// Orientation 6 is a quarter turn: an image stored as 4000 × 3000 is 3000 wide when upright.
uint32_t ImageSource::upright_width() const
{
    return swaps_sides(m_orientation) ? m_height : m_width;
}

uint32_t ImageSource::upright_height() const
{
    return swaps_sides(m_orientation) ? m_width : m_height;
}

Result<DecodedImage> ImageSource::decode_upright()
{
    auto image = TRY(decode());
    if (m_orientation == 1)
        return image;
    // The decode turn has already been given back here; only decode() itself holds it.
    return apply_turn(image, upright_turn(m_orientation));
}

std::optional<ImageFailure> find_damage(ImageSource& source)
{
    auto const verdict = source.told_verdict();
    // A verdict told earlier saves the full decode that verify() makes.
    bool const whole = verdict ? verdict == PixelVerdict::Whole : source.verify(DecodeUrgency::Background).has_value();
    if (whole)
        return std::nullopt;
    return ImageFailure { ImageFailure::Kind::Damaged };
}

Result<void> ImageSource::verify(DecodeUrgency urgency)
{
    auto const turn = DecodeTurn::wait(uint64_t(m_width) * m_height, urgency);
    PixelJudging judging(m_file.get());
    // Every row is decoded and dropped by the empty callback, so damage shows without keeping the
    // pixels.
    if (auto const decoded = compute_rows(m_image.get(), [](VipsRegion*, VipsRect const&) {}); !decoded)
        return failed_decode(judging, decoded.error());
    judging.tell(PixelVerdict::Whole);
    return {};
}

// Opening through /proc gives a descriptor with its own offset and lifetime, which a duplicate
// would not: its offset would be shared with `fd`. A failed open leaves a negative number, which
// run() tests.
PixelCheck::PixelCheck(int fd)
    : m_file(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC))
    , m_judging(fd)
{
}

void PixelCheck::run()
{
    if (m_file.get() < 0 || known_verdict(m_file.get()))
        return;
    auto const format = format_at_start(m_file.get());
    if (!format)
        return;
    // The header fails only where the file's metadata says why already.
    auto examined = ImageSource::examine("/proc/self/fd/" + std::to_string(m_file.get()), *format);
    // The result can be dropped because verify() tells the verdict itself.
    if (auto* source = std::get_if<ImageSource>(&examined))
        static_cast<void>(source->verify(DecodeUrgency::Shown));
}

// The samples are not copied: `image` must outlive the wrapped image and whatever is still to be
// computed from it.
Result<VipsImagePtr> wrap_decoded(DecodedImage const& image)
{
    ensure_vips();
    auto const format = image.layout.depth == SampleDepth::U8 ? VIPS_FORMAT_UCHAR
        : image.layout.depth == SampleDepth::U16              ? VIPS_FORMAT_USHORT
                                                              : VIPS_FORMAT_FLOAT;
    VipsImagePtr wrapped(vips_image_new_from_memory(image.pixels.get(), image.row_bytes() * image.height, int(image.width), int(image.height),
        image.layout.channels, format));
    if (!wrapped)
        return error(take_vips_error());
    bool const grey = image.layout.channels <= 2;
    // Raw memory carries no colour meaning, so it is derived here: up to two channels are grey,
    // more are RGB, and float samples are scRGB whatever their count.
    wrapped->Type = image.layout.depth == SampleDepth::U16 ? (grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16)
        : image.layout.depth == SampleDepth::U8            ? (grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB)
                                                           : VIPS_INTERPRETATION_scRGB;
    return wrapped;
}

// Runs the image's pending operations and takes over the memory they fill. `layout` is taken as
// given, so it must match the image's bands and sample type.
Result<DecodedImage> decoded_from(VipsImage* image, PixelLayout layout)
{
    size_t size = 0;
    auto* memory = static_cast<uint8_t*>(vips_image_write_to_memory(image, &size));
    if (!memory)
        return error(take_vips_error());
    DecodedImage decoded { uint32_t(image->Xsize), uint32_t(image->Ysize), layout, {} };
    decoded.pixels.reset(memory);
    return decoded;
}

} // namespace lumvexa::image_core
