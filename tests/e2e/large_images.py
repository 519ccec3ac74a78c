"""Large valid images, made at run time with libvips from a real photograph (tests/e2e/photos.py):
the photograph stretched to a tile (or a tile of one flat colour), the tile repeated to sizes from 96
to 400 megapixels, in the formats a camera, a scanner or an export writes."""

import pathlib
import subprocess

import photos

# name, the tile (the photograph stretched to this size, "rgba" with an alpha band, "flat" one colour
# instead), tiles across and down, save options, the size as shown.
LARGE = [
    ("a-gif-12000.gif", (2000, 2000), 6, 6, "[effort=1,dither=0,bitdepth=6]", (12000, 12000)),
    # A hundred kilobytes on disk: the decoder's frames cost what the picture's size says.
    ("a-gif-flat-12000.gif", (2000, 2000, "flat"), 6, 6, "[effort=1,dither=0,bitdepth=6]", (12000, 12000)),
    ("b-rgba-16000.png", (2000, 2000, "rgba"), 8, 8, "[compression=1]", (16000, 16000)),
    # Lossless: libwebp's lossy encoder refuses a picture of this size.
    ("c-webp-16383.webp", (381, 381), 43, 43, "[lossless,effort=0]", (16383, 16383)),
    ("d-png-20000.png", (2000, 2000), 10, 10, "[compression=1]", (20000, 20000)),
    ("e-tiff-20000.tif", (2000, 2000), 10, 10, "[compression=deflate]", (20000, 20000)),
    ("f-jpeg-20000.jpg", (2000, 2000), 10, 10, "[Q=85]", (20000, 20000)),
    ("g-png-10001.png", (10001, 10000), 1, 1, "[compression=1]", (10001, 10000)),
    # Stored on its side with the orientation tag 6, below the size a web view is handed whole.
    ("h-turned-12000.jpg", (2000, 2000), 6, 4, "[Q=85]", (8000, 12000)),
]

# The colour of the "flat" tiles.
FLAT_COLOUR = (70, 130, 180)

# The one that takes least to make and to show.
SMALLEST = "g-png-10001.png"


def vips(*args):
    subprocess.run(["vips", *map(str, args)], check=True, stdout=subprocess.DEVNULL)


def make_large_images(folder, names=None):
    """Makes the images of LARGE (or only those named) in `folder`; answers their paths in name order."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    photo = photos.sources()[0]
    made = []
    for name, (width, height, *kind), across, down, options, _ in LARGE:
        if names is not None and name not in names:
            continue
        target = folder / name
        tile = folder / f".tile-{name}.v"
        try:
            if kind == ["flat"]:
                vips("black", tile, width, height, "--bands", 3)
                vips("linear", tile, tile.with_suffix(".flat.v"), 1, " ".join(map(str, FLAT_COLOUR)), "--uchar")
                tile.with_suffix(".flat.v").rename(tile)
            else:
                vips("thumbnail", photo, tile, width, "--height", height, "--size", "force")
            if kind == ["rgba"]:
                rgb = tile.with_suffix(".rgb.v")
                tile.rename(rgb)
                vips("bandjoin_const", rgb, tile, 200)
                rgb.unlink()
            vips("replicate", tile, f"{target}{options}", across, down)
        finally:
            tile.unlink(missing_ok=True)
        if name.startswith("h-turned"):
            subprocess.run(["exiftool", "-q", "-overwrite_original", "-Orientation#=6", str(target)], check=True)
        made.append(target)
    return sorted(made)


def shown_size(name):
    """Width and height of the named image as shown."""
    return next(entry[-1] for entry in LARGE if entry[0] == name)


def flat(name):
    """Whether the named image is of one colour, FLAT_COLOUR."""
    return next(entry[1][2:] == ("flat",) for entry in LARGE if entry[0] == name)
