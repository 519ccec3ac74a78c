"""Local images as the interface names them: asset:// URLs built in the page with every path segment
percent-encoded and the content signature as a query value, drawn to a canvas that stays readable.
Files the scaler declines come whole from their first byte; header bombs never reach the page, so
stepping through a folder of them leaves the web process small. Nor does the tail of a small picture
followed by gigabytes: the page gets a copy of the picture, shown as its file without the tail
shows, and keeps answering while Browse loads it ahead; nor that of a large picture, beyond what its
header says its pixels may take, in the full-screen viewer."""

import json
import pathlib
import random
import shutil
import tempfile

import photos
from harness import ENGLISH, AppTestCase, main, peak_memory_mib, png_bytes, wait_until, write_png
from hostile_images import header_bombs, large_picture_with_tail, pictures_with_tails
from app_steps import ACTIVE_NAME, PAINTED, RIGHT, open_single, press, records, show_and_wait
from test_fullscreen_viewer import x_window

# The most the web process and the main process may hold while Browse steps through a folder of
# header bombs or of pictures with large tails.
WEB_PROCESS_LIMIT_MIB = 600
MAIN_PROCESS_LIMIT_MIB = 800
# How far a painted sample of a picture may differ between two decoders of the same JPEG.
DECODER_TOLERANCE = 4

FAILURE_NOTE = "return document.querySelector('.canvas-area [role=alert]')?.textContent ?? ''"

# The colour (r, g, b, a) at the centre of the full-screen viewer's canvas; null before it has a size.
VIEWER_CENTRE = """
const canvas = document.querySelector('.viewer-canvas');
if (!canvas || canvas.width < 100) return null;
return Array.from(canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data);
"""


def samples(painted):
    """The sample values of a PAINTED answer, in one list."""
    return [int(value) for pixel in painted.split() for value in pixel.split(",")]


def paints_alike(painted, twin):
    return bool(painted) and all(abs(a - b) <= DECODER_TOLERANCE for a, b in zip(samples(painted), samples(twin)))

# Builds the URL as the interface does (with the box of a scaled copy when one is given), draws the
# image and reads back a pixel and, in hex, the bottom eight rows.
LOAD_AND_READ = """
const [path, signature, box] = arguments;
const query = [signature && 'lumvexaSig=' + encodeURIComponent(signature), box && 'lumvexaFit=' + box].filter(Boolean);
const url = 'asset://localhost/' + path.split('/').slice(1).map(encodeURIComponent).join('/') +
  (query.length ? '?' + query.join('&') : '');
const image = new Image();
image.crossOrigin = 'anonymous';
image.onerror = () => done({ loaded: false, url });
image.onload = () => {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  let readable = true;
  try { canvas.toDataURL('image/png'); } catch { readable = false; }
  let pixel = null, bottom = null;
  try {
    pixel = Array.from(context.getImageData(1, 0, 1, 1).data);
    const rows = Math.min(8, canvas.height);
    bottom = Array.from(context.getImageData(0, canvas.height - rows, canvas.width, rows).data,
      (byte) => byte.toString(16).padStart(2, '0')).join('');
  } catch {}
  done({ loaded: true, url, readable, pixel, bottom });
};
image.src = url;
"""


class AssetImages(AppTestCase):
    def test_names_and_signatures_load_and_stay_readable(self):
        app = self.start_app()
        folder = app.root / "photos 2026" / "子目录 #1"
        cases = [
            ("plain.png", ""),
            ("holiday photo.png", "file-id-v2:/p/holiday photo.png::42:1700000000000000000:0:false"),
            ("#1 50% off.png", "sig with spaces/and:colons"),
            ("猫 照片.PNG", "file-id-v2:/照片/猫.png:/目标/猫.png:7:1:2:true"),
            ("a?b&c=d (1)!.png", ""),
        ]
        for name, signature in cases:
            with self.subTest(name=name):
                path = write_png(folder / name, rgba=(0, 128, 255, 255))
                answer = app.driver.execute_async(LOAD_AND_READ, str(path), signature, 0)
                self.assertTrue(answer["loaded"], answer["url"])
                self.assertTrue(answer["readable"])
                self.assertEqual(answer["pixel"], [0, 128, 255, 255])

    def test_a_file_that_is_no_supported_image_is_refused(self):
        app = self.start_app()
        hidden = write_png(app.root / "photos" / ".hidden.png")
        (app.root / "photos" / "notes.txt").write_text("not an image")
        for path in (hidden, app.root / "photos" / "notes.txt"):
            with self.subTest(path=path.name):
                self.assertFalse(app.driver.execute_async(LOAD_AND_READ, str(path), "", 0)["loaded"])

    def test_a_declined_copy_is_the_whole_file(self):
        app = self.start_app()
        # A web view shows this PNG as it is: every box that holds it is answered with the file. Its
        # bottom rows are opaque noise, which a body starting late would not carry.
        noise = bytes(byte for _ in range(640 * 8) for byte in (*random.randbytes(3), 255))
        rows = b"".join(b"\0" + bytes((10, 200, 30, 255)) * 640 for _ in range(472))
        rows += b"".join(b"\0" + noise[at:at + 640 * 4] for at in range(0, len(noise), 640 * 4))
        path = app.root / "photos" / "screen 640.png"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(png_bytes(640, 480, rows))
        for box in (640, 1024, 8192):
            with self.subTest(box=box):
                answer = app.driver.execute_async(LOAD_AND_READ, str(path), "sig", box)
                self.assertTrue(answer["loaded"], answer["url"])
                self.assertEqual(answer["pixel"], [10, 200, 30, 255])
                self.assertEqual(answer["bottom"], noise.hex())

    def english_root(self):
        """A folder for a run in English with the terms accepted, removed after the test."""
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-hostile-"))
        self.addCleanup(shutil.rmtree, root, True)
        state = root / "home/.local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({"language_mode": "en", "accepted_legal_revision": "2026-07-01"}))
        return root

    def assert_processes_stayed_small(self, app):
        self.assertLess(max(peak_memory_mib(pid) for pid in app.web_processes()), WEB_PROCESS_LIMIT_MIB)
        self.assertLess(peak_memory_mib(app.app_pid), MAIN_PROCESS_LIMIT_MIB)

    def test_header_bombs_stay_out_of_the_web_process(self):
        root = self.english_root()
        bombs = header_bombs(root / "bombs")
        app = self.start_app(str(bombs[0]), env=ENGLISH, root=root)
        for step, bomb in enumerate(bombs):
            if step:
                press(app, RIGHT)
            wait_until(lambda: f"Cannot show {bomb.name}" in app.driver.execute(FAILURE_NOTE),
                       what=f"{bomb.name} shown as a failure")
        self.assert_processes_stayed_small(app)

    def test_the_tail_of_a_small_picture_stays_out_of_the_web_process(self):
        root = self.english_root()
        first, second, first_tail, second_tail = pictures_with_tails(root / "pictures", *photos.sources(large=False)[:2])
        app = self.start_app(env=ENGLISH, root=root)
        # Each picture is loaded ahead while the one before it shows: the first picture with a tail
        # while the second picture, which has none, is shown.
        show_and_wait(app, first.parent, select=first.name)
        paints = {}
        previous = None
        for step, (picture, twin) in enumerate(((first, None), (second, None), (first_tail, first), (second_tail, second))):
            if step:
                press(app, RIGHT)
            wait_until(lambda: app.driver.execute(ACTIVE_NAME) == picture.name, what=f"{picture.name} selected")
            if twin:
                wait_until(lambda: paints_alike(app.driver.execute(PAINTED), paints[twin]),
                           what=f"{picture.name} painted as {twin.name}")
            else:
                paints[picture] = previous = wait_until(lambda: (painted := app.driver.execute(PAINTED)) != previous and painted,
                                                        what=f"{picture.name} painted")
            self.assertEqual(app.driver.execute(FAILURE_NOTE), "")
        self.assert_processes_stayed_small(app)

    def test_the_tail_of_a_large_picture_stays_out_of_the_full_screen_viewer(self):
        root = self.english_root()
        picture = large_picture_with_tail(root / "pictures", level=90)
        app = self.start_app(env=ENGLISH, root=root)
        open_single(app, records([picture]))
        wait_until(lambda: x_window(app, "Lumvexa Fullscreen"), what="the viewer window")
        app.driver.switch_to_page("fullscreen-viewer")
        wait_until(lambda: app.driver.execute(VIEWER_CENTRE) == [90, 90, 90, 255], what=f"{picture.name} shown")
        self.assert_processes_stayed_small(app)


if __name__ == "__main__":
    main()
