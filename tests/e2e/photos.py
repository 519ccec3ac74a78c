"""Real photographs for end-to-end tests and benchmarks, from Debian packages that ship them
(installed by scripts/install-deps.sh): camera JPEGs with EXIF and a PNG from forensics-samples-files.

`photo_folder(target)` copies a set of them into `target` under names that exercise URL encoding
("#", "%", spaces, Chinese characters) and returns the copied paths in name order."""

import pathlib
import shutil

FORENSICS = pathlib.Path("/usr/share/forensics-samples/original-files")

# 12-megapixel camera photographs (4000x3000, EXIF).
LARGE = [
    FORENSICS / "pic1/IMG_20200827_231612.jpg",
    FORENSICS / "pic2/IMG_20191224_234846.jpg",
    FORENSICS / "pic2/IMG_20200124_231153.jpg",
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
