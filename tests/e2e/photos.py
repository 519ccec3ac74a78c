"""Real photographs for end-to-end tests and benchmarks, from Debian packages that ship them
(installed by scripts/install-deps.sh): camera JPEGs with EXIF and a PNG from forensics-samples-files.

`photo_folder(target)` copies a set of them into `target` under names that exercise URL encoding
("#", "%", spaces, Chinese characters) and returns the copied paths in name order; `heic_photo(target)`
writes a HEIC copy of one stored on its side, as phones write them."""

import pathlib
import shutil
import struct
import subprocess
import tempfile

FORENSICS = pathlib.Path("/usr/share/forensics-samples/original-files")

# A 12-megapixel camera photograph stored upside down (EXIF orientation 3).
UPSIDE_DOWN = FORENSICS / "pic2/IMG_20200124_231153.jpg"
# 12-megapixel camera photographs (4000x3000, EXIF).
LARGE = [
    FORENSICS / "pic1/IMG_20200827_231612.jpg",
    FORENSICS / "pic2/IMG_20191224_234846.jpg",
    UPSIDE_DOWN,
    FORENSICS / "pic2/IMG_20200608_111614.jpg",
]
# Smaller camera photographs (1024x768 and 1280x960) and a PNG.
SMALL = [
    FORENSICS / "pic1/IMG-20191006-WA0002.jpg",
    FORENSICS / "pic1/IMG_1054.JPG",
    FORENSICS / "pic2/d-debian.png",
]

# Names the copies get: plain ones and ones that need care in URLs and markup.
NAMES = [
    "a-harbour.jpg",
    "b-night #1.jpg",
    "c-100% crop.jpg",
    "d-街景 照片.jpg",
    "e-small.jpg",
    "f-small & more.JPG",
    "g-logo+art.png",
]


def sources(large=True):
    """The photographs available here, large ones first (or small ones only)."""
    chosen = (LARGE if large else []) + SMALL
    missing = [str(path) for path in chosen if not path.is_file()]
    if missing:
        raise FileNotFoundError("photographs missing (run scripts/install-deps.sh): " + ", ".join(missing))
    return chosen


def photo_folder(target, large=True):
    """Copies the photographs into `target` under NAMES; returns the new paths in name order."""
    target = pathlib.Path(target)
    target.mkdir(parents=True, exist_ok=True)
    chosen = sources(large)
    names = NAMES if large else NAMES[4:]
    copies = []
    for source, name in zip(chosen, names):
        copy = target / name
        shutil.copyfile(source, copy)
        copies.append(copy)
    return sorted(copies)


def _boxes(data, start, end):
    """(offset, size, type) of each ISO-BMFF box in data[start:end]."""
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        yield start, size, kind.decode("latin-1")
        start += size


def _with_rotation(heif, quarter_turns_left):
    """HEIF bytes (meta before mdat, as libheif writes them) with an `irot` property of
    `quarter_turns_left` added to the primary item: sizes and item locations follow the inserted bytes."""
    data = bytearray(heif)
    meta = next(b for b in _boxes(data, 0, len(data)) if b[2] == "meta")
    inner = {kind: (offset, size) for offset, size, kind in _boxes(data, meta[0] + 12, meta[0] + meta[1])}
    iprp = inner["iprp"]
    parts = {kind: (offset, size) for offset, size, kind in _boxes(data, iprp[0] + 8, iprp[0] + iprp[1])}
    ipco, ipma = parts["ipco"], parts["ipma"]
    if ipma[0] < ipco[0] or any(kind == "mdat" and offset < meta[0] for offset, _, kind in _boxes(data, 0, len(data))):
        raise ValueError("unexpected HEIF layout")
    primary = struct.unpack(">H", data[inner["pitm"][0] + 12:inner["pitm"][0] + 14])[0]
    properties = sum(1 for _ in _boxes(data, ipco[0] + 8, ipco[0] + ipco[1]))
    irot = struct.pack(">I4sB", 9, b"irot", quarter_turns_left & 3)
    # ipma (version 0, 1-byte associations): find the primary item's entry and add the new property.
    version, flags = data[ipma[0] + 8], int.from_bytes(data[ipma[0] + 9:ipma[0] + 12], "big")
    if version != 0 or flags & 1:
        raise ValueError("unexpected ipma form")
    at = ipma[0] + 16
    for _ in range(struct.unpack(">I", data[ipma[0] + 12:ipma[0] + 16])[0]):
        item, count = struct.unpack(">HB", data[at:at + 3])
        if item == primary:
            data[at + 2] = count + 1
            data[at + 3 + count:at + 3 + count] = bytes([0x80 | (properties + 1)])
            break
        at += 3 + count
    else:
        raise ValueError("primary item has no properties")
    data[ipco[0] + ipco[1]:ipco[0] + ipco[1]] = irot
    grown = len(irot) + 1
    for offset, growth in ((meta[0], grown), (iprp[0], grown), (ipco[0], len(irot)), (ipma[0] + len(irot), 1)):
        size = struct.unpack(">I", data[offset:offset + 4])[0]
        data[offset:offset + 4] = struct.pack(">I", size + growth)
    # iloc: every extent of the file (construction method 0) moves by the inserted bytes.
    iloc = inner["iloc"][0]
    version = data[iloc + 8]
    sizes = data[iloc + 12], data[iloc + 13]
    offset_size, length_size, base_size = sizes[0] >> 4, sizes[0] & 15, sizes[1] >> 4
    index_size = sizes[1] & 15 if version in (1, 2) else 0
    at = iloc + 14
    count_bytes = 4 if version == 2 else 2
    items = int.from_bytes(data[at:at + count_bytes], "big")
    at += count_bytes

    def shift(position, width):
        if width:
            value = int.from_bytes(data[position:position + width], "big")
            data[position:position + width] = (value + grown).to_bytes(width, "big")

    for _ in range(items):
        at += count_bytes
        method = 0
        if version in (1, 2):
            method = int.from_bytes(data[at:at + 2], "big") & 15
            at += 2
        at += 2  # data reference index
        base_at = at
        at += base_size
        extents = int.from_bytes(data[at:at + 2], "big")
        at += 2
        if method == 0 and base_size:
            shift(base_at, base_size)
        for _ in range(extents):
            at += index_size
            if method == 0 and not base_size:
                shift(at, offset_size)
            at += offset_size + length_size
    return bytes(data)


def heic_photo(target):
    """A HEIC copy of a real photograph stored on its side, as a phone writes one: the pixels turned
    a quarter left, an `irot` property that turns them back, and EXIF orientation 6 that says the
    same. Answers the path and the photograph it shows upright."""
    upright = sources(large=False)[0]
    target = pathlib.Path(target)
    target.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        side = pathlib.Path(folder) / "side.jpg"
        plain = pathlib.Path(folder) / "side.heic"
        subprocess.run(["vips", "rot", str(upright), str(side), "d270"], check=True)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-Orientation#=6", str(side)], check=True)
        subprocess.run(["vips", "copy", str(side), f"{plain}[Q=70]"], check=True)
        target.write_bytes(_with_rotation(plain.read_bytes(), 3))
    return target, upright
