"""What the web view decodes itself, and what reaches it as a copy the program makes.

The list: one small file per format and header variant (image_variants.py: BMP header sizes, bit
depths and compressions, icons holding PNG and bitmaps, PNG, JPEG, GIF, WebP, TIFF, HEIF, AVIF) is
decoded by the web view from its own bytes; it shows the picture as the native side reads it exactly
for the variants that tests/golden/web-view-formats.json marks, the table the native list is held
to by its unit test. The program's answer for every variant, whole and fitted to a box, shows the
picture.

The views: a 768 × 512 TIFF and a 300 × 200 BMP with a 56-byte bitfields header, neither of which
the web view decodes and both smaller than the canvas, are shown with their colours in Browse
(fitted, zoomed in, and in the loupe), in Folder Compare's panes and readout, in the full-screen
viewer, on the board and in a pin. A TIFF larger than the canvas whose second page is another
picture at half its size is shown fitted in Browse by its first page."""

import base64
import json
import pathlib
import shutil
import subprocess
import tempfile

import image_variants
from app_steps import click_toolbar_button, hover, open_single, records, run_cli, with_terms_accepted
from harness import ENGLISH, AppTestCase, main, wait_until
from test_fullscreen_viewer import ESCAPE, RIGHT, press, x_window

GOLDEN = pathlib.Path(__file__).resolve().parents[1] / "golden/web-view-formats.json"
MIME = {".bmp": "image/bmp", ".ico": "image/vnd.microsoft.icon", ".png": "image/png", ".jpg": "image/jpeg",
        ".gif": "image/gif", ".webp": "image/webp", ".tif": "image/tiff", ".heic": "image/heic", ".heif": "image/heif"}
PICK = "Pick pixels: move over an image to inspect coordinates, RGB, and HEX"
# Where the quarters are read, as fractions of the picture.
QUARTERS = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))
# How far a colour drawn by the page may stray from the one decoded: lossy variants, alpha rounded.
TOLERANCE = 16
# The same for a variant whose quarters are exact: alpha rounded, and 5- and 6-bit fields widened by
# a shift alone (by 7 at most), which the table takes for alike.
EXACT_TOLERANCE = 8

# Per variant: the picture the web view decodes from the file's bytes, the program's answer for the
# file and its answer for a box larger than the picture; each its size and the colours of its
# quarters, or null when it does not load.
DECODE_EACH = """
const [items, quarters] = arguments;
const read = (url) => new Promise((resolve) => {
  const image = new Image();
  image.crossOrigin = 'anonymous';
  image.onerror = () => resolve(null);
  image.onload = () => {
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    resolve({ width: canvas.width, height: canvas.height, quarters: quarters.map(([fx, fy]) =>
      Array.from(context.getImageData(Math.floor(fx * canvas.width), Math.floor(fy * canvas.height), 1, 1).data)) });
  };
  image.src = url;
});
(async () => {
  const seen = {};
  for (const [name, mime, bytes, path] of items) {
    const answer = 'asset://localhost/' + path.split('/').slice(1).map(encodeURIComponent).join('/');
    seen[name] = { file: await read(`data:${mime};base64,${bytes}`), answer: await read(answer),
                   fitted: await read(answer + '?lumvexaFit=64') };
  }
  done(seen);
})();
"""

# The colours of a canvas at fractions of the picture drawn in it, fitted without a margin to the
# canvas's box less `margin` CSS px, centred, with its size as shown.
CANVAS_QUARTERS = """
const [selector, index, width, height, margin, quarters] = arguments;
const canvas = document.querySelectorAll(selector)[index];
if (!canvas || canvas.width < 50) return null;
const box = canvas.getBoundingClientRect();
const ratio = canvas.width / box.width;
const scale = Math.min((box.width - margin) / width, (box.height - margin) / height);
const left = (box.width - width * scale) / 2, top = (box.height - height * scale) / 2;
const context = canvas.getContext('2d');
return quarters.map(([fx, fy]) => Array.from(context.getImageData(Math.floor((left + fx * width * scale) * ratio),
  Math.floor((top + fy * height * scale) * ratio), 1, 1).data.slice(0, 3)));
"""


def close_to(colour, expected, tolerance=TOLERANCE):
    return colour is not None and all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def shows(variant, seen):
    """Whether `seen` is the variant's picture: its size and the colours of its quarters (of a
    transparent quarter, the alpha only)."""
    if not seen or (seen["width"], seen["height"]) != (variant.width, variant.height):
        return False
    tolerance = EXACT_TOLERANCE if variant.exact else TOLERANCE
    return all(got[3] == 0 if want[3] == 0 else close_to(got, want, tolerance)
               for got, want in zip(seen["quarters"], variant.quarters))


class WebViewFormats(AppTestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-formats-"))
        with_terms_accepted(cls.root)
        cls.variants = image_variants.make_variants(cls.root / "variants")
        views = cls.root / "views"
        views.mkdir()
        cls.expected = [colour[:3] for colour in image_variants.quarters()]
        source = views / "source.png"
        source.write_bytes(image_variants.png_image(768, 512, image_variants.quarters()))
        cls.tiff = views / "a-quarters-768x512.tif"
        subprocess.run(["convert", source, "-alpha", "off", "-compress", "LZW", cls.tiff], check=True)
        # The second page is the first mirrored, at half its size.
        cls.pages = views / "c-two-pages-3072x2048.tif"
        subprocess.run(["convert", source, "-scale", "400%", "(", source, "-scale", "200%", "-flop", ")", "-alpha", "off",
                        "-compress", "LZW", cls.pages], check=True)
        source.unlink()
        data, *_ = image_variants.bmp(header=56, bpp=32, compression=image_variants.BI_BITFIELDS,
                                      masks=image_variants.ARGB8888, width=300, height=200)
        cls.bmp = views / "b-bitfields-v3-300x200.bmp"
        cls.bmp.write_bytes(data)
        cls.sizes = {cls.tiff: (768, 512), cls.bmp: (300, 200), cls.pages: (3072, 2048)}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_the_web_view_decodes_what_the_table_says_and_every_answer_shows_the_picture(self):
        app = self.start_app(env=ENGLISH, root=self.root)
        items = [[v.path.name, MIME[v.path.suffix], base64.b64encode(v.path.read_bytes()).decode(), str(v.path)]
                 for v in self.variants]
        seen = app.driver.execute_async(DECODE_EACH, items, [list(q) for q in QUARTERS])
        table = json.loads(GOLDEN.read_text())
        self.assertEqual(sorted(table), sorted(v.path.name for v in self.variants))
        disagreeing = [(v.path.name, table[v.path.name], seen[v.path.name]["file"]) for v in self.variants
                       if shows(v, seen[v.path.name]["file"]) != table[v.path.name]]
        self.assertEqual(disagreeing, [], "the web view decodes these otherwise than the table says "
                                          "(name, the table's word, what the web view showed)")
        unshown = [(v.path.name, kind, seen[v.path.name][kind]) for v in self.variants for kind in ("answer", "fitted")
                   if not shows(v, seen[v.path.name][kind])]
        self.assertEqual(unshown, [], "the program's answers that do not show the picture")

    def wait_for_quarters(self, what, selector, size, margin=0, index=0, fractions=QUARTERS):
        """Waits until the canvas shows the colours of the picture's quarters at `fractions` of a
        picture of `size` fitted into it."""
        seen = {}

        def right():
            seen["colours"] = self.app.driver.execute(CANVAS_QUARTERS, selector, index, *size, margin,
                                                      [list(f) for f in fractions])
            return seen["colours"] and all(close_to(c, e, 12) for c, e in zip(seen["colours"], self.expected))
        try:
            wait_until(right, what=what)
        except TimeoutError:
            self.fail(f"{what}: the colours {self.expected} expected, {seen.get('colours')} seen")

    def test_every_view_shows_what_the_web_view_cannot_decode(self):
        self.app = self.start_app(env=ENGLISH, root=self.root)
        for path in (self.tiff, self.bmp):
            with self.subTest(path.name):
                self.check_browse(path)
        self.show_in_browse(self.pages)
        self.wait_for_quarters(f"{self.pages.name} fitted in Browse", ".canvas-area canvas", self.sizes[self.pages])
        self.check_compare()
        self.check_viewer()
        self.check_board()
        # Last: a pin hides the main window.
        self.check_pin()

    def show_in_browse(self, path):
        run_cli(self.app, "show", "--folder", path.parent, "--select", path.name)
        wait_until(lambda: path.name in self.app.driver.text_of(".browse-image-row.active"), what=f"{path.name} selected")

    def check_browse(self, path):
        size = self.sizes[path]
        self.show_in_browse(path)
        self.wait_for_quarters(f"{path.name} fitted in Browse", ".canvas-area canvas", size)

        # The loupe reads the pixel under the pointer from the picture itself.
        click_toolbar_button(self.app, ".browse-toolbar", PICK)
        left, top, width, height = self.app.driver.execute(
            "const r = document.querySelector('.canvas-area canvas').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        scale = min(width / size[0], height / size[1])
        at = (left + (width - size[0] * scale) / 2 + 0.7 * size[0] * scale, top + (height - size[1] * scale) / 2 + 0.3 * size[1] * scale)

        def loupe_colour():
            hover(self.app, *at)
            text = self.app.driver.text_of(".pixel-loupe")
            return "RGB：" in text and tuple(map(int, text.split("RGB：")[1].split()[0].split(",")))
        colour = wait_until(loupe_colour, interval=0.5, what=f"the loupe over {path.name}")
        self.assertTrue(close_to(colour, self.expected[1], 2), colour)
        click_toolbar_button(self.app, ".browse-toolbar", PICK)

        # Zoomed in past the picture's own size: 20 px around the canvas's centre, where the quarters meet.
        for _ in range(8):
            click_toolbar_button(self.app, ".browse-toolbar", "Zoom in")
        around = [(0.5 + dx * 20 / width, 0.5 + dy * 20 / height) for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1))]
        self.wait_for_quarters(f"{path.name} zoomed in", ".canvas-area canvas", (width, height), fractions=around)
        click_toolbar_button(self.app, ".browse-toolbar", "Fit to window")

    def check_compare(self):
        run_cli(self.app, "compare", "--a", self.tiff, "--b", self.bmp, "--mode", "side-by-side")
        wait_until(lambda: self.app.driver.text_of(".compare-pane .label").endswith(f"/ {self.tiff.name}"), what="the pair")
        # Both pictures are drawn with the same margin in panes of the same size.
        for index, path in enumerate((self.tiff, self.bmp)):
            self.wait_for_quarters(f"{path.name} in its pane", ".pane-area canvas", self.sizes[path], margin=20,
                                   index=index)
        left, top, width, height = self.app.driver.execute(
            "const r = document.querySelector('.pane-area').getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
        scale = min((width - 20) / 768, (height - 20) / 512)
        at = (left + (width - 768 * scale) / 2 + 0.3 * 768 * scale, top + (height - 512 * scale) / 2 + 0.7 * 512 * scale)
        colour = "RGB({},{},{})".format(*self.expected[2])

        def read():
            hover(self.app, *at)
            text = self.app.driver.text_of(".rgb-readout")
            return "RGB(" in text and text
        readout = wait_until(read, interval=0.5, what="a readout")
        self.assertEqual(readout.replace("|", " | ").split(), ["A", colour, "|", "B", colour])

    def check_viewer(self):
        main_handle = self.app.driver.command("GET", "/window")
        open_single(self.app, records([self.tiff, self.bmp]))
        wait_until(lambda: x_window(self.app, "Lumvexa Fullscreen"), what="the viewer window")
        self.app.driver.switch_to_page("fullscreen-viewer")
        self.wait_for_quarters(f"{self.tiff.name} in the viewer", ".viewer-canvas", self.sizes[self.tiff])
        press(self.app, RIGHT)
        wait_until(lambda: self.app.driver.text_of(".page-label") == "2/2", what="the step to the bitmap")
        self.wait_for_quarters(f"{self.bmp.name} in the viewer", ".viewer-canvas", self.sizes[self.bmp])
        press(self.app, ESCAPE)
        wait_until(lambda: x_window(self.app, "Lumvexa Fullscreen") is None, what="the viewer to close")
        self.app.driver.command("POST", "/window", {"handle": main_handle})

    def check_board(self):
        run_cli(self.app, "board", "--images", self.tiff, self.bmp)
        for index, path in enumerate((self.tiff, self.bmp)):
            self.wait_for_quarters(f"{path.name} on the board", ".multi-tile canvas", self.sizes[path], margin=18,
                                   index=index)

    def check_pin(self):
        run_cli(self.app, "pin", "--image", self.bmp)

        def pin_page():
            for handle in self.app.driver.window_handles():
                self.app.driver.command("POST", "/window", {"handle": handle})
                if "view=pin&" in self.app.driver.url():
                    return handle
            return None
        wait_until(pin_page, what="the pin page")
        self.wait_for_quarters(f"{self.bmp.name} pinned", ".pin-viewer canvas", self.sizes[self.bmp])


if __name__ == "__main__":
    main()
