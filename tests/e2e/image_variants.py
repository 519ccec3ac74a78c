"""Small images of one picture in many formats and header variants: four quarters of known colours
(the lower right one half transparent where the variant carries transparency). BMP and ICO files are
written byte by byte here, so that every header size, bit depth and compression is exactly the one
named; the other formats are written by ImageMagick from a PNG made here.

`make_variants(folder)` writes them all and answers `Variant`s: the file, what its quarters should
read, its size, and whether that reading is exact."""

import dataclasses
import pathlib
import struct
import subprocess
import tempfile
import zlib

from harness import png_bytes

RED, GREEN, BLUE = (200, 40, 40), (40, 180, 60), (40, 60, 200)
YELLOW = (230, 200, 40)
HALF = 128
BLACK, WHITE = (0, 0, 0), (255, 255, 255)


@dataclasses.dataclass
class Variant:
    path: pathlib.Path
    # The colour (r, g, b, a) at the centre of each quarter: upper left, upper right, lower left, lower
    # right; a colour of alpha 0 is compared by its alpha only.
    quarters: tuple
    width: int
    height: int
    # Written byte by byte here: the quarters are what a reader of every field makes of them, up to
    # the rounding of a half-transparent colour.
    exact: bool = False


def quarters(alpha=255, colours=(RED, GREEN, BLUE, YELLOW)):
    return tuple((*colour, 255) for colour in colours[:3]) + ((*colours[3], alpha),)


def grey(colour):
    """The grey ImageMagick makes of `colour` (Rec. 709 luma)."""
    r, g, b, a = colour
    level = round(0.2126 * r + 0.7152 * g + 0.0722 * b)
    return (level, level, level, a)


def picture(width, height, expected):
    """The pixel (r, g, b, a) at x, y of the picture whose quarters are `expected`."""
    return lambda x, y: expected[(2 if y >= height // 2 else 0) + (1 if x >= width // 2 else 0)]


# ---- BMP ------------------------------------------------------------------------------------------

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS = 0, 1, 2, 3
RGB555 = (0x7C00, 0x03E0, 0x001F, 0)
RGB565 = (0xF800, 0x07E0, 0x001F, 0)
RGB444 = (0x0F00, 0x00F0, 0x000F, 0)
ARGB4444 = (0x0F00, 0x00F0, 0x000F, 0xF000)
ARGB1555 = (0x7C00, 0x03E0, 0x001F, 0x8000)
A2RGB10 = (0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000)
XRGB8888 = (0xFF0000, 0xFF00, 0xFF, 0)
ARGB8888 = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)


def field_value(channel, mask):
    """The value of the bit field `mask` that stores the 8-bit `channel`, and its shift."""
    shift = (mask & -mask).bit_length() - 1
    return (channel * (mask >> shift) + 127) // 255, shift


def pack_masked(colour, masks):
    value = 0
    for channel, mask in zip(colour, masks):
        if mask:
            field, shift = field_value(channel, mask)
            value |= field << shift
    return value


def read_masked(colour, masks):
    """`colour` as stored in the bit fields of `masks` and read back, each field widened to the full
    range; a channel without a field stays as it is."""
    read = []
    for channel, mask in zip(colour, masks):
        if not mask:
            read.append(channel)
            continue
        field, shift = field_value(channel, mask)
        top = mask >> shift
        read.append((field * 255 + top // 2) // top)
    return tuple(read)


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def pixel_rows(width, height, pixel, bpp, palette, masks, top_down=False):
    """The rows of an uncompressed DIB, bottom row first unless `top_down`."""
    rows = []
    for y in (range(height) if top_down else reversed(range(height))):
        colours = [pixel(x, y) for x in range(width)]
        if bpp <= 8:
            indices = [palette.index(colour[:3]) for colour in colours]
            bits = "".join(format(index, f"0{bpp}b") for index in indices)
            bits += "0" * (-len(bits) % 8)
            row = bytes(int(bits[at:at + 8], 2) for at in range(0, len(bits), 8))
        elif bpp == 24:
            row = b"".join(bytes((b, g, r)) for r, g, b, _ in colours)
        else:
            row = b"".join(struct.pack("<H" if bpp == 16 else "<I", pack_masked(colour, masks)) for colour in colours)
        rows.append(padded(row))
    return b"".join(rows)


def rle_rows(width, height, pixel, bpp, palette):
    """RLE8 or RLE4 data: one run per colour change, bottom row first."""
    data = bytearray()
    for y in reversed(range(height)):
        x = 0
        while x < width:
            index = palette.index(pixel(x, y)[:3])
            run = 1
            while x + run < width and run < 255 and palette.index(pixel(x + run, y)[:3]) == index:
                run += 1
            data += bytes((run, index if bpp == 8 else index << 4 | index))
            x += run
        data += b"\0\0"
    return bytes(data[:-2] + b"\0\1")


def bmp(header, bpp, compression=BI_RGB, masks=None, alpha=False, top_down=False, unused_alpha=False, width=30,
        height=20):
    """A BMP with an info header of `header` bytes (12, 40, 52, 56, 64, 108 or 124); with `unused_alpha`,
    32-bit pixels carry the half transparency in the byte that the header says is unused."""
    expected = quarters(HALF if alpha else 255)
    palette = []
    if bpp == 1:
        expected = quarters(colours=(BLACK, WHITE, WHITE, BLACK))
        palette = [BLACK, WHITE]
    elif bpp <= 8:
        palette = [colour[:3] for colour in expected]
    pixel = picture(width, height, quarters(HALF) if unused_alpha else expected)
    masks = masks or (ARGB8888 if unused_alpha else RGB555 if bpp == 16 else XRGB8888)
    if compression in (BI_RLE8, BI_RLE4):
        data = rle_rows(width, height, pixel, bpp, palette)
    else:
        data = pixel_rows(width, height, pixel, bpp, palette, masks, top_down)
    if bpp in (16, 32):
        expected = tuple(read_masked(colour, masks) for colour in expected)
    entries = palette + [BLACK] * ((1 << bpp) - len(palette)) if bpp <= 8 else []
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bpp)
        table = b"".join(bytes((b, g, r)) for r, g, b in entries)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, -height if top_down else height, 1, bpp, compression,
                           len(data), 2835, 2835, 0, 0)
        if header >= 52:
            info += struct.pack("<III", *masks[:3])
        if header >= 56:
            info += struct.pack("<I", masks[3])
        if header >= 108:
            # LCS_sRGB, no end points, no gamma.
            info += struct.pack("<I", 0x73524742) + b"\0" * 48
        if header >= 124:
            info += struct.pack("<IIII", 4, 0, 0, 0)
        info += b"\0" * (header - len(info))
        if header == 40 and compression == BI_BITFIELDS:
            info += struct.pack("<III", *masks[:3])
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in entries)
    offset = 14 + len(info) + len(table)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return file_header + info + table + data, expected, width, height


BMP_VARIANTS = {
    "bmp-12-1bit.bmp": dict(header=12, bpp=1),
    "bmp-12-4bit.bmp": dict(header=12, bpp=4),
    "bmp-12-8bit.bmp": dict(header=12, bpp=8),
    "bmp-12-24bit.bmp": dict(header=12, bpp=24),
    "bmp-40-1bit.bmp": dict(header=40, bpp=1),
    "bmp-40-4bit.bmp": dict(header=40, bpp=4),
    "bmp-40-8bit.bmp": dict(header=40, bpp=8),
    "bmp-40-rle4.bmp": dict(header=40, bpp=4, compression=BI_RLE4),
    "bmp-40-rle8.bmp": dict(header=40, bpp=8, compression=BI_RLE8),
    "bmp-40-16bit-555.bmp": dict(header=40, bpp=16),
    "bmp-40-16bit-565-bitfields.bmp": dict(header=40, bpp=16, compression=BI_BITFIELDS, masks=RGB565),
    "bmp-40-16bit-444-bitfields.bmp": dict(header=40, bpp=16, compression=BI_BITFIELDS, masks=RGB444),
    "bmp-40-24bit.bmp": dict(header=40, bpp=24),
    "bmp-40-24bit-top-down.bmp": dict(header=40, bpp=24, top_down=True),
    "bmp-40-32bit.bmp": dict(header=40, bpp=32),
    "bmp-40-32bit-bitfields.bmp": dict(header=40, bpp=32, compression=BI_BITFIELDS),
    # Both readers take the unused byte for alpha behind this header.
    "bmp-40-32bit-alpha.bmp": dict(header=40, bpp=32, masks=ARGB8888, alpha=True),
    "bmp-52-8bit.bmp": dict(header=52, bpp=8),
    "bmp-52-24bit.bmp": dict(header=52, bpp=24),
    "bmp-52-32bit.bmp": dict(header=52, bpp=32),
    "bmp-52-16bit-565-bitfields.bmp": dict(header=52, bpp=16, compression=BI_BITFIELDS, masks=RGB565),
    "bmp-52-32bit-bitfields.bmp": dict(header=52, bpp=32, compression=BI_BITFIELDS),
    "bmp-56-16bit-555.bmp": dict(header=56, bpp=16),
    "bmp-56-24bit.bmp": dict(header=56, bpp=24),
    "bmp-56-16bit-4444-bitfields.bmp": dict(header=56, bpp=16, compression=BI_BITFIELDS, masks=ARGB4444, alpha=True),
    "bmp-56-32bit-bitfields.bmp": dict(header=56, bpp=32, compression=BI_BITFIELDS, masks=ARGB8888, alpha=True),
    "bmp-64-24bit.bmp": dict(header=64, bpp=24),
    "bmp-108-8bit.bmp": dict(header=108, bpp=8),
    "bmp-108-24bit.bmp": dict(header=108, bpp=24),
    "bmp-108-16bit-565-bitfields.bmp": dict(header=108, bpp=16, compression=BI_BITFIELDS, masks=RGB565),
    "bmp-108-16bit-4444-bitfields.bmp": dict(header=108, bpp=16, compression=BI_BITFIELDS, masks=ARGB4444, alpha=True),
    "bmp-108-16bit-1555-bitfields.bmp": dict(header=108, bpp=16, compression=BI_BITFIELDS, masks=ARGB1555),
    "bmp-108-32bit-bitfields.bmp": dict(header=108, bpp=32, compression=BI_BITFIELDS, masks=ARGB8888, alpha=True),
    "bmp-124-8bit.bmp": dict(header=124, bpp=8),
    "bmp-124-24bit.bmp": dict(header=124, bpp=24),
    "bmp-124-32bit-unused-alpha.bmp": dict(header=124, bpp=32, unused_alpha=True),
    "bmp-124-32bit-bitfields.bmp": dict(header=124, bpp=32, compression=BI_BITFIELDS, masks=ARGB8888, alpha=True),
    "bmp-124-16bit-4444-bitfields.bmp": dict(header=124, bpp=16, compression=BI_BITFIELDS, masks=ARGB4444, alpha=True),
    "bmp-124-32bit-2-10-10-10-bitfields.bmp": dict(header=124, bpp=32, compression=BI_BITFIELDS, masks=A2RGB10),
}


# ---- ICO ------------------------------------------------------------------------------------------

def dib_for_icon(side, bpp, expected):
    """A DIB as icons hold it: a 40-byte header of twice the height, the colours, then the AND mask,
    whose set bits make the transparent (alpha 0) pixels."""
    palette = [colour[:3] for colour in expected] if bpp <= 8 else []
    pixel = picture(side, side, expected)
    colours = pixel_rows(side, side, pixel, bpp, palette, ARGB8888)
    mask_rows = []
    for y in reversed(range(side)):
        bits = "".join("1" if bpp != 32 and pixel(x, y)[3] == 0 else "0" for x in range(side))
        mask_rows.append(padded(bytes(int(bits[at:at + 8], 2) for at in range(0, side, 8))))
    entries = palette + [BLACK] * ((1 << bpp) - len(palette)) if bpp <= 8 else []
    info = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, bpp, BI_RGB, 0, 0, 0, 0, 0)
    return info + b"".join(bytes((b, g, r, 0)) for r, g, b in entries) + colours + b"".join(mask_rows)


def png_image(width, height, expected):
    pixel = picture(width, height, expected)
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return png_bytes(width, height, rows)


def deep_png(width, height, expected, colour_type):
    """A 16-bit PNG of colour type 2 (RGB) or 4 (grey and alpha); answers it and its quarters."""
    if colour_type == 4:
        expected = tuple(grey(colour) for colour in expected)
    pixel = picture(width, height, expected)
    channels = (0, 1, 2) if colour_type == 2 else (0, 3)
    sample = lambda value: struct.pack(">H", value * 257)
    rows = b"".join(b"\0" + b"".join(sample(pixel(x, y)[c]) for x in range(width) for c in channels)
                    for y in range(height))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 16, colour_type, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))
    return data, expected


def ico(images):
    """An icon file of `images`: (side, bpp, bytes) each, in this order."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for side, bpp, data in images:
        directory += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, bpp, len(data), offset + len(body))
        body += data
    return directory + body


def icon_variants():
    translucent, masked, opaque = quarters(HALF), quarters(0), quarters()
    return {
        "ico-png.ico": (ico([(32, 32, png_image(32, 32, translucent))]), translucent),
        "ico-bmp-32bit.ico": (ico([(32, 32, dib_for_icon(32, 32, translucent))]), translucent),
        "ico-bmp-24bit-mask.ico": (ico([(32, 24, dib_for_icon(32, 24, masked))]), masked),
        "ico-bmp-8bit-mask.ico": (ico([(32, 8, dib_for_icon(32, 8, masked))]), masked),
        "ico-bmp-4bit-mask.ico": (ico([(32, 4, dib_for_icon(32, 4, masked))]), masked),
        "ico-two-sizes.ico": (ico([(16, 32, dib_for_icon(16, 32, opaque)), (32, 32, dib_for_icon(32, 32, opaque))]), opaque),
    }


# ---- formats ImageMagick writes -------------------------------------------------------------------

# name: ImageMagick options, whether the source keeps its half-transparent quarter, how the
# expected colours change (None: as drawn), the second frame of an animation.
MAGICK_VARIANTS = {
    "png-rgba8.png": ([], True, None),
    "png-grey8.png": (["-colorspace", "Gray", "-define", "png:color-type=0"], False, grey),
    "png-palette.png": (["-define", "png:color-type=3"], False, None),
    "png-interlaced.png": (["-interlace", "PNG"], True, None),
    "jpeg-baseline.jpg": (["-quality", "95"], False, None),
    "jpeg-progressive.jpg": (["-quality", "95", "-interlace", "Plane"], False, None),
    "jpeg-grey.jpg": (["-quality", "95", "-colorspace", "Gray"], False, grey),
    "jpeg-cmyk.jpg": (["-quality", "95", "-colorspace", "CMYK"], False, None),
    "jpeg-arithmetic.jpg": (["-quality", "95", "-define", "jpeg:arithmetic-coding=true"], False, None),
    "gif.gif": ([], False, None),
    "gif-interlaced.gif": (["-interlace", "GIF"], False, None),
    "gif-animated.gif": (["-loop", "0"], False, "frames"),
    "webp-lossy.webp": (["-quality", "95"], False, None),
    "webp-lossy-alpha.webp": (["-quality", "95"], True, None),
    "webp-lossless.webp": (["-define", "webp:lossless=true"], True, None),
    "webp-animated.webp": (["-define", "webp:lossless=true", "-loop", "0"], False, "frames"),
    "tiff-none.tif": (["-compress", "None"], False, None),
    "tiff-lzw.tif": (["-compress", "LZW"], False, None),
    "tiff-deflate-rgba.tif": (["-compress", "Zip"], True, None),
    "tiff-jpeg.tif": (["-compress", "JPEG", "-quality", "95"], False, None),
    "tiff-16bit.tif": (["-depth", "16"], False, None),
    "heic.heic": (["-quality", "90"], False, None),
    # AVIF named as the HEIF it is a kind of: the names a folder lists are those of HEIF.
    "avif.heif": (["-quality", "90"], False, None),
}


def magick(path, options, transparent, frames):
    expected = quarters(HALF if transparent else 255)
    width, height = 30, 20
    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "source.png"
        source.write_bytes(png_image(width, height, expected))
        sources = [str(source)]
        if frames:
            second = pathlib.Path(folder) / "second.png"
            second.write_bytes(png_image(width, height, quarters(colours=(YELLOW, BLUE, GREEN, RED))))
            sources.append(str(second))
        # AVIF: ImageMagick names the coder by the target's prefix.
        target = f"AVIF:{path}" if path.name.startswith("avif") else str(path)
        subprocess.run(["convert", *sources, *options, "-strip", target], check=True, capture_output=True)
    return expected, width, height


def make_variants(folder):
    """Writes every variant into `folder`; answers them in name order."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    variants = []
    for name, options in BMP_VARIANTS.items():
        data, expected, width, height = bmp(**options)
        (folder / name).write_bytes(data)
        variants.append(Variant(folder / name, expected, width, height, exact=True))
    for name, (data, expected) in icon_variants().items():
        (folder / name).write_bytes(data)
        variants.append(Variant(folder / name, expected, 32, 32, exact=True))
    for name, colour_type, alpha in (("png-rgb16.png", 2, 255), ("png-grey-alpha16.png", 4, HALF)):
        data, expected = deep_png(30, 20, quarters(alpha), colour_type)
        (folder / name).write_bytes(data)
        variants.append(Variant(folder / name, expected, 30, 20))
    for name, (options, transparent, change) in MAGICK_VARIANTS.items():
        expected, width, height = magick(folder / name, options, transparent, change == "frames")
        if callable(change):
            expected = tuple(map(change, expected))
        variants.append(Variant(folder / name, expected, width, height))
    return sorted(variants, key=lambda variant: variant.path.name)


if __name__ == "__main__":
    import sys

    make_variants(sys.argv[1])
