"""One orientation everywhere: a picture tagged with each of the eight EXIF orientations (made with
exiftool from one fixture) and a real camera photograph with little-endian EXIF tagged 6 (once as
exiftool writes the tag, once typed as a long number, which the web view does not honour) are shown
as the tag says. For each: Browse shows the turned shape and colours, its loupe names the colour of
the file's pixel under the pointer, the pair with an upright copy made by ImageMagick scores
"Similarity 100.0%" with a black difference and reads the same colours on both sides, and a rotation
saved once writes what was shown. A photograph of orientation 6 pins standing."""

import math
import pathlib
import shutil
import subprocess
import tempfile

from app_steps import click_toolbar_button, hover, run_cli, with_terms_accepted
from harness import ENGLISH, AppTestCase, main, wait_until, xprop, xwininfo
from photos import FORENSICS
from test_folder_compare import CANVAS_SAMPLES, FIT_MARGIN, magick_rgb
# A camera photograph whose EXIF is little-endian (1280 x 960, stored upright).
CAMERA = FORENSICS / "pic1/IMG_1054.JPG"
PICK = "Pick pixels: move over an image to inspect coordinates, RGB, and HEX"
QUARTERS = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))

# The Browse canvas's box, its scale text, the active row's text and the canvas colours at the
# given fractions of the picture's rectangle (width and height as shown, fitted without a margin).
BROWSE_VIEW = """
const [width, height, fractions] = arguments;
const canvas = document.querySelector('.canvas-area canvas');
const box = canvas.getBoundingClientRect();
const scale = Math.min(box.width / width, box.height / height);
const left = (box.width - width * scale) / 2, top = (box.height - height * scale) / 2;
const ratio = canvas.width / box.width;
const context = canvas.getContext('2d');
return {
  box: [box.left, box.top, box.width, box.height],
  scale: document.querySelector('.browse-toolbar .scale').textContent,
  row: document.querySelector('.browse-image-row.active')?.textContent ?? '',
  colours: fractions.map(([fx, fy]) => Array.from(context.getImageData(Math.floor((left + fx * width * scale) * ratio),
    Math.floor((top + fy * height * scale) * ratio), 1, 1).data.slice(0, 3))),
};"""


def run(*args):
    return subprocess.run([str(arg) for arg in args], capture_output=True, text=True, check=True).stdout


def size_of(path):
    return tuple(map(int, run("identify", "-format", "%w %h", path).split()))


def with_orientation_typed_long(source, target):
    """Copies a JPEG whose little-endian EXIF holds the orientation as a short, retyping it as a long:
    the same value, read by some decoders and not by others."""
    data = bytearray(source.read_bytes())
    tiff = data.index(b"Exif\0\0") + 6
    assert data[tiff:tiff + 2] == b"II", "little-endian EXIF expected"
    number = lambda at, size: int.from_bytes(data[at:at + size], "little")
    ifd = tiff + number(tiff + 4, 4)
    for entry in range(ifd + 2, ifd + 2 + 12 * number(ifd, 2), 12):
        if number(entry, 2) == 0x0112:
            data[entry + 2:entry + 4] = (4).to_bytes(2, "little")
            target.write_bytes(data)
            return
    raise AssertionError("no orientation entry")


def close_to(colour, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class Orientation(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-orientation-"))
        with_terms_accepted(cls.root)
        tagged, upright = cls.root / "tagged", cls.root / "upright"
        tagged.mkdir()
        upright.mkdir()
        # Four flat quarters tell every turn and mirror apart.
        fixture = cls.root / "fixture.jpg"
        run("convert", "-size", "320x240", "xc:rgb(220,40,40)",
            "-fill", "rgb(40,200,60)", "-draw", "rectangle 160,0 319,119",
            "-fill", "rgb(40,60,220)", "-draw", "rectangle 0,120 159,239",
            "-fill", "rgb(230,210,40)", "-draw", "rectangle 160,120 319,239",
            "-sampling-factor", "1x1", "-quality", "95", fixture)
        cls.cases = []
        for orientation in range(1, 9):
            path = tagged / f"o{orientation}.jpg"
            shutil.copyfile(fixture, path)
            cls.cases.append((path, upright / f"o{orientation}.png"))
        camera = tagged / "camera-6.jpg"
        shutil.copyfile(CAMERA, camera)
        cls.cases.append((camera, upright / "camera-6.png"))
        for path, _ in cls.cases:
            run("exiftool", "-q", "-overwrite_original", "-n", f"-Orientation={path.stem[1:] if path.stem[0] == 'o' else 6}", path)
            run("convert", path, "-auto-orient", "+repage", upright / f"{path.stem}.png")
        with_orientation_typed_long(camera, tagged / "camera-6-long.jpg")
        cls.cases.append((tagged / "camera-6-long.jpg", upright / "camera-6.png"))
        # Browse saves into copies of its own.
        shutil.copytree(tagged, cls.root / "saved")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_every_orientation_is_shown_compared_read_saved_and_pinned_as_the_tag_says(self):
        self.app = self.start_app(env=ENGLISH, root=self.root)
        for tagged, upright in self.cases:
            with self.subTest(tagged.name):
                self.check_browse(self.root / "saved" / tagged.name, upright)
                self.check_compare(tagged, upright)
        # Pins last: pinning hides the main window.
        for tagged, upright in self.cases:
            if tagged.name in ("o6.jpg", "camera-6.jpg", "camera-6-long.jpg"):
                with self.subTest(f"pin of {tagged.name}"):
                    self.check_pin(tagged, upright)

    def check_browse(self, path, upright):
        width, height = size_of(upright)
        run_cli(self.app, "show", "--folder", path.parent, "--select", path.name)
        fractions = [list(f) for f in QUARTERS]
        expected = [magick_rgb(upright, math.floor(fx * width), math.floor(fy * height)) for fx, fy in QUARTERS]
        flat = path.name.startswith("o")

        seen = {}

        def shown():
            view = seen["view"] = self.app.driver.execute(BROWSE_VIEW, width, height, fractions)
            scale = math.floor(min(view["box"][2] / width, view["box"][3] / height) * 100 + 0.5)
            right = path.name in view["row"] and view["scale"] == f"{scale}%"
            # The fixture's flat quarters show in their turned places; a photograph is read below.
            return right and (not flat or all(close_to(c, e, 12) for c, e in zip(view["colours"], expected))) and view
        try:
            view = wait_until(shown, what=f"{path.name} shown {width} × {height}")
        except TimeoutError:
            self.fail(f"{path.name} should show {width} × {height} with the colours {expected}: {seen}")
        # Its metadata, which sizes its list row, its pin and its information, gives that shape too.
        status, metadata = self.app.invoke("get_metadata", {"path": str(path)})
        self.assertEqual((status, metadata["width"], metadata["height"]), ("ok", width, height))

        # The loupe names the file's pixel under the pointer and its colour.
        click_toolbar_button(self.app, ".browse-toolbar", PICK)
        left, top, box_width, box_height = view["box"]
        scale = min(box_width / width, box_height / height)
        at = (left + (box_width - width * scale) / 2 + 0.3 * width * scale, top + (box_height - height * scale) / 2 + 0.6 * height * scale)

        def named():
            hover(self.app, *at)
            text = self.app.driver.execute("return document.querySelector('.pixel-loupe')?.innerText ?? ''")
            if "Coords：" not in text:
                return None
            x, y = map(int, text.split("Coords：")[1].split()[0].split(","))
            colour = tuple(map(int, text.split("RGB：")[1].split()[0].split(",")))
            return (x, y, colour) if close_to(colour, magick_rgb(upright, x, y), 2) else None
        x, y, _ = wait_until(named, interval=0.5, what="the loupe's colour of the file's pixel")
        self.assertLessEqual(abs(x - 0.3 * width) + abs(y - 0.6 * height), 2 + width / 100)
        click_toolbar_button(self.app, ".browse-toolbar", PICK)

        # Rotated once and saved: the file holds the picture as shown, turned a quarter clockwise.
        click_toolbar_button(self.app, ".browse-toolbar", "Rotate 90° clockwise")
        wait_until(lambda: self.app.driver.execute(
            "return document.querySelector(\".browse-toolbar button[aria-label='Save rotation/flip to image file']\")"
            "?.disabled === false"), what="save enabled")
        click_toolbar_button(self.app, ".browse-toolbar", "Save rotation/flip to image file")
        # The toast of the picture saved before may still be up: the file itself tells when it is saved.
        wait_until(lambda: size_of(path) == (height, width), what=f"{path.name} saved turned")
        wait_until(lambda: "Image saved" in self.app.driver.execute("return document.body.innerText"), what="Image saved")
        turned = self.root / "turned.png"
        run("convert", upright, "-rotate", "90", turned)
        difference = subprocess.run(["compare", "-metric", "RMSE", str(path), str(turned), "null:"],
                                    capture_output=True, text=True).stderr
        self.assertLess(float(difference.split("(")[1].rstrip(")")), 0.05, difference)

    def check_compare(self, tagged, upright):
        width, height = size_of(upright)
        run_cli(self.app, "compare", "--a", tagged, "--b", upright, "--mode", "difference")
        wait_until(lambda: self.app.driver.text_of(".compare-pane .label").endswith(f"/ {tagged.name}"), what="the pair")
        wait_until(lambda: self.app.driver.text_of(".similarity").strip() == "Similarity 100.0% / RMS 0.000",
                   what=f"100 % for {tagged.name}, not {self.app.driver.text_of('.similarity')}")

        # Both sides read the colour of the same place of the picture as shown.
        self.choose_mode("side-by-side")
        left, top, box_width, box_height = self.app.driver.execute(
            "const r = document.querySelector('.pane-area').getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
        scale = min((box_width - FIT_MARGIN) / width, (box_height - FIT_MARGIN) / height)
        origin = ((box_width - width * scale) / 2, (box_height - height * scale) / 2)
        at = (round(origin[0] + 0.7 * width * scale), round(origin[1] + 0.35 * height * scale))
        pixel = [min(size - 1, math.floor((p - o) / (size * scale) * size)) for p, o, size in zip(at, origin, (width, height))]
        colour = "RGB({},{},{})".format(*magick_rgb(upright, *pixel))

        def read():
            hover(self.app, left + at[0], top + at[1])
            text = self.app.driver.text_of(".rgb-readout")
            return "RGB(" in text and text
        readout = wait_until(read, interval=0.5, what="a readout")
        self.assertEqual(readout.replace("|", " | ").split(), ["A", colour, "|", "B", colour], pixel)

        # The readout has shown both pictures of this pair, so the difference drawn now is theirs.
        self.choose_mode("difference")
        wait_until(lambda: all(max(sample) <= 2 for sample in self.app.driver.execute(CANVAS_SAMPLES, 1)),
                   what="a black difference")

    def choose_mode(self, mode):
        self.app.driver.execute("const select = document.querySelector('.compare-toolbar select');"
                                "select.value = arguments[0]; select.dispatchEvent(new Event('change', { bubbles: true }));",
                                mode)

    def check_pin(self, path, upright):
        width, height = size_of(upright)
        pins = lambda: {w for w in self.app.window_ids(only_visible=True) if xprop(w, "WM_NAME").endswith('"Lumvexa Pin"')}
        before = pins()
        run_cli(self.app, "pin", "--image", path)
        [pin] = wait_until(lambda: pins() - before, what="the pin window")
        geometry = xwininfo(pin)
        self.assertGreater(geometry["height"], geometry["width"])
        self.assertAlmostEqual(geometry["width"] / geometry["height"], width / height, places=2)

if __name__ == "__main__":
    main()
