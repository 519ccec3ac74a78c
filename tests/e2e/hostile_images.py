"""Header bombs: image files of a few hundred bytes whose headers claim hundreds of megapixels, made
from tiny images that ImageMagick (or libvips, for HEIC) writes. Large pictures of little data.
Pictures followed by a tail, as a broken download, padding or appended data leave them."""

import os
import pathlib
import struct
import subprocess
import tempfile
import zlib

from harness import png_bytes

# The size every bomb claims, but the WebP, whose format stops at 16384.
CLAIMED = 20000


def tiny_image(kind):
    """An 8 × 8 image of `kind` ("jpg", "gif", "webp", "bmp") as ImageMagick writes it."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / f"tiny.{kind}"
        extra = ["-define", "webp:lossless=true"] if kind == "webp" else []
        subprocess.run(["convert", "-size", "8x8", "xc:red", "-strip", *extra, str(path)], check=True)
        return bytearray(path.read_bytes())


def jpeg_bomb():
    jpeg = tiny_image("jpg")
    at = jpeg.index(b"\xff\xc0") + 5
    jpeg[at:at + 4] = struct.pack(">HH", CLAIMED, CLAIMED)
    return bytes(jpeg)


def bmp_bomb():
    bmp = tiny_image("bmp")
    bmp[18:26] = struct.pack("<ii", CLAIMED, CLAIMED)
    return bytes(bmp)


def gif_screen_bomb():
    """A GIF of 38 bytes whose logical screen claims 65535 × 65535, with the descriptor of a 1 × 1 frame
    but no pixel data: libnsgif refuses it before the pixel limit is asked."""
    screen = b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    control = b"\x21\xf9\x04\0\0\0\0\0"
    return screen + control + b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b";"


def heic_bomb():
    """A HEIC of 64 × 64 whose image size property claims CLAIMED × CLAIMED: libheif refuses it
    before decoding."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "tiny.heic"
        subprocess.run(["vips", "black", str(path), "64", "64", "--bands", "3"], check=True)
        heic = bytearray(path.read_bytes())
    at = heic.index(b"ispe") + 8
    heic[at:at + 8] = struct.pack(">II", CLAIMED, CLAIMED)
    return bytes(heic)


def header_bombs(folder):
    """Five header bombs (PNG, JPEG, GIF, WebP, BMP) in `folder`; answers their paths in name order."""
    gif = tiny_image("gif")
    gif[6:10] = struct.pack("<HH", CLAIMED, CLAIMED)
    at = gif.index(b",") + 5
    gif[at:at + 4] = struct.pack("<HH", CLAIMED, CLAIMED)
    webp = tiny_image("webp")
    at = webp.index(b"VP8L") + 9
    fields = struct.unpack("<I", webp[at:at + 4])[0] & ~((1 << 28) - 1)
    webp[at:at + 4] = struct.pack("<I", fields | 16383 | 16383 << 14)
    files = {"a-bomb.png": png_bytes(CLAIMED, CLAIMED, b"\0" * 64), "b-bomb.jpg": jpeg_bomb(), "c-bomb.gif": gif,
             "d-bomb.webp": webp, "e-bomb.bmp": bmp_bomb()}
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (folder / name).write_bytes(bytes(data))
    return [folder / name for name in sorted(files)]


# The size each padded picture reaches, by its extension. The zeros are holes: the files take no room.
TAIL_SIZES = {".png": 2 << 30, ".jpg": 512 << 20}


def large_png(path, width=20000, height=20000, level=0):
    """A valid grey PNG of `width` × `height` pixels of `level`, written row by row: a few hundred
    kilobytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    packer = zlib.compressobj(1)
    row = b"\0" + bytes((level,)) * width
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def large_picture_with_tail(folder, level):
    """A grey PNG of 4000 × 3000 pixels of `level` in `folder`, followed by zeros up to 100 MiB: some
    eight times what its pixels may take, a tail that a web process handed the file holds several
    times over. Answers its path."""
    path = pathlib.Path(folder) / "large-tail.png"
    path.parent.mkdir(parents=True, exist_ok=True)
    large_png(path, 4000, 3000, level)
    os.truncate(path, 100 << 20)
    return path


def pictures_with_tails(folder, first, second):
    """A 600 × 400 PNG of the photograph `first` and a JPEG of `second` in `folder`, and a copy of each
    followed by zeros up to its TAIL_SIZES size; answers their paths in name order: a-first.png,
    b-second.jpg, c-first-tail.png, d-second-tail.jpg (neighbours always show different pictures)."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    made = []
    for picture, source, padded in (("a-first.png", first, "c-first-tail.png"), ("b-second.jpg", second, "d-second-tail.jpg")):
        subprocess.run(["vips", "thumbnail", str(source), str(folder / picture), "600", "--height", "400", "--crop", "centre"],
                       check=True)
        (folder / padded).write_bytes((folder / picture).read_bytes())
        os.truncate(folder / padded, TAIL_SIZES[(folder / padded).suffix])
        made += [folder / picture, folder / padded]
    return sorted(made)
