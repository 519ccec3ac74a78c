"""HEIC photographs, which the web view cannot decode, are shown through copies the program makes: a
phone-style HEIC (stored on its side, turned back by its `irot` property, EXIF orientation 6 beside
it) gets an upright thumbnail and an upright picture in Browse, the colours of the photograph it was
made from in each quarter."""

import pathlib
import shutil
import subprocess
import tempfile

import photos
from app_steps import ACTIVE_NAME, with_terms_accepted
from harness import ENGLISH, AppTestCase, main, wait_until

# Fractions of the picture: the corners of squares, one in each quarter, whose mean colour is read.
SQUARES = ((0.15, 0.15), (0.6, 0.15), (0.15, 0.6), (0.6, 0.6))
SIDE = 0.25

# The canvas's box and the mean colour of each square of the picture (width and height as shown,
# fitted without a margin), or null before a picture is drawn.
BROWSE_SQUARES = """
const [width, height, squares, side] = arguments;
const canvas = document.querySelector('.canvas-area canvas');
if (!canvas || canvas.width < 100) return null;
const box = canvas.getBoundingClientRect();
const ratio = canvas.width / box.width;
const scale = Math.min(box.width / width, box.height / height) * ratio;
const left = (canvas.width - width * scale) / 2, top = (canvas.height - height * scale) / 2;
const context = canvas.getContext('2d');
return squares.map(([fx, fy]) => {
  const data = context.getImageData(Math.round(left + fx * width * scale), Math.round(top + fy * height * scale),
    Math.round(side * width * scale), Math.round(side * height * scale)).data;
  const sums = [0, 0, 0];
  for (let i = 0; i < data.length; i += 4) for (let c = 0; c < 3; c++) sums[c] += data[i + c];
  return sums.map((sum) => sum / (data.length / 4));
});"""


def run(*args):
    return subprocess.run([str(arg) for arg in args], capture_output=True, text=True, check=True).stdout


def mean_colours(path, width, height):
    """The mean colour of each square of SQUARES in the image at `path`, as ImageMagick decodes it."""
    colours = []
    for fx, fy in SQUARES:
        crop = f"{round(SIDE * width)}x{round(SIDE * height)}+{round(fx * width)}+{round(fy * height)}"
        text = run("convert", path, "-crop", crop, "+repage", "-resize", "1x1!", "-format",
                   "%[fx:255*r],%[fx:255*g],%[fx:255*b]", "info:")
        colours.append(tuple(float(v) for v in text.split(",")))
    return colours


def close(colours, expected, tolerance=24):
    return all(abs(a - b) <= tolerance for colour, want in zip(colours, expected) for a, b in zip(colour, want))


class Heif(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-heif-"))
        with_terms_accepted(cls.root)
        cls.heic, cls.upright = photos.heic_photo(cls.root / "photos/IMG_0001.HEIC")
        cls.width, cls.height = map(int, run("identify", "-format", "%w %h", cls.upright).split())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_thumbnail_and_browse_show_the_photo_upright(self):
        app = self.start_app(str(self.heic), env=ENGLISH, root=self.root)

        # The thumbnail is the centred square of the upright photograph.
        status, thumbnail = app.invoke("get_thumbnail_path", {"path": str(self.heic), "size": 144})
        self.assertEqual(status, "ok", thumbnail)
        side = min(self.width, self.height)
        square = self.root / "square.png"
        run("convert", self.upright, "-gravity", "center", "-crop", f"{side}x{side}+0+0", "+repage", "-resize", "144x144!", square)
        self.assertEqual(run("identify", "-format", "%w %h", thumbnail).split(), ["144", "144"])
        self.assertTrue(close(mean_colours(thumbnail, 144, 144), mean_colours(square, 144, 144)),
                        (mean_colours(thumbnail, 144, 144), mean_colours(square, 144, 144)))

        # Browse shows it standing as the photograph does, with its metadata's shape.
        status, metadata = app.invoke("get_metadata", {"path": str(self.heic)})
        self.assertEqual((status, metadata["format"], metadata["width"], metadata["height"]),
                         ("ok", "HEIF", self.width, self.height))
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == self.heic.name, what="the HEIC selected")
        expected = mean_colours(self.upright, self.width, self.height)
        seen = {}

        def upright():
            seen["colours"] = app.driver.execute(BROWSE_SQUARES, self.width, self.height, SQUARES, SIDE)
            return seen["colours"] and close(seen["colours"], expected)
        try:
            wait_until(upright, what="the HEIC shown upright")
        except TimeoutError:
            self.fail(f"the picture's quarters should have the colours {expected}: {seen}")


if __name__ == "__main__":
    main()
