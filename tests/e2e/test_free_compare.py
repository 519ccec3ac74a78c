"""The Free Compare board in the real window: images of two folders opened at launch, a pasted
clipboard image, a dropped file, synchronised panning and reference screenshots.

LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the board's reference screenshots under
ui/tests/fixtures/screenshots."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile

from harness import APP, ENGLISH, TIMEOUT, AppTestCase, main, stop_process, wait_until, xwininfo
from photos import photo_folder
from test_fullscreen_viewer import ESCAPE, x_window
from test_fullscreen_viewer import press as press_in_turn
from test_interface_shell import SCREENSHOTS, CONTROL, press, screenshot

ACCEPTED = {"accepted_legal_revision": "2026-07-01", "language_mode": "en"}

# Per tile: its name, whether it still shows a state overlay, whether an image is drawn (the centre
# differs from the corner, which is background while the image fits) and a checksum of its pixels.
TILES = r"""
return [...document.querySelectorAll('.multi-tile')].map((tile) => {
  const canvas = tile.querySelector('canvas');
  const { width, height } = canvas;
  let sum = 0, drawn = false;
  if (width > 2 && height > 2) {
    const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    for (let i = 0; i < data.length; i += 4 * 97) {
      sum = (sum * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) % 1000000007;
    }
    const centre = 4 * (Math.floor(height / 2) * width + Math.floor(width / 2));
    drawn = [0, 1, 2].some((c) => data[centre + c] !== data[4 * (width + 1) + c]);
  }
  return {
    name: tile.querySelector('.title').textContent,
    overlay: !!tile.querySelector('.state-overlay'),
    drawn,
    sum,
  };
});"""

GRID = r"""
const grid = document.querySelector('.multi-grid');
return grid && [grid.style.getPropertyValue('--multi-columns'), grid.style.getPropertyValue('--multi-rows')];"""


def tiles(app):
    return app.driver.execute(TILES)


def painted(app, count):
    """The tiles once `count` of them are there and every one is drawn."""
    seen = []

    def done():
        seen[:] = tiles(app)
        return seen if len(seen) == count and all(t["drawn"] and not t["overlay"] for t in seen) else None
    try:
        return wait_until(done, what=f"{count} painted tiles")
    except TimeoutError:
        raise AssertionError(f"{count} painted tiles expected, found {seen}") from None


# The file drawn by the page itself as a tile draws it at 1:1 (centred, no pan), compared with
# what tile `index` shows: the largest difference of any channel in a block around the centre.
# Also the file's own colour at image pixel (x, y).
FILE_PIXELS = r"""
const [index, path, x, y] = arguments;
const canvas = document.querySelectorAll('.multi-tile canvas')[index];
const image = new Image();
image.crossOrigin = 'anonymous';
image.onerror = () => done(null);
image.onload = () => {
  const ratio = window.devicePixelRatio || 1;
  const { width, height } = canvas.getBoundingClientRect();
  const reference = document.createElement('canvas');
  reference.width = canvas.width;
  reference.height = canvas.height;
  const context = reference.getContext('2d');
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.drawImage(image, (width - image.naturalWidth) / 2, (height - image.naturalHeight) / 2);
  const block = (target) => target.getContext('2d').getImageData(canvas.width / 2 - 32, canvas.height / 2 - 32, 64, 64).data;
  const shown = block(canvas), expected = block(reference);
  let difference = 0;
  for (let i = 0; i < shown.length; i++) difference = Math.max(difference, Math.abs(shown[i] - expected[i]));
  const whole = document.createElement('canvas');
  whole.width = image.naturalWidth;
  whole.height = image.naturalHeight;
  whole.getContext('2d').drawImage(image, 0, 0);
  done({ difference, colour: Array.from(whole.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)) });
};
image.src = 'asset://localhost/' + path.split('/').slice(1).map(encodeURIComponent).join('/');
"""


def click(app, label):
    """Clicks a button of the board's toolbar."""
    app.driver.click(f".board-toolbar button[aria-label='{label}']")


def point(app, x, y):
    """Moves the pointer to (x, y) in page coordinates."""
    app.driver.command("POST", "/actions", {"actions": [
        {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
         "actions": [{"type": "pointerMove", "duration": 0, "x": int(x), "y": int(y)}]}]})


def drag(app, start, end, steps=8):
    """A primary-button drag in page coordinates through WebDriver pointer actions."""
    moves = [{"type": "pointerMove", "duration": 0, "x": int(start[0]), "y": int(start[1])}, {"type": "pointerDown", "button": 0}]
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step / steps
        y = start[1] + (end[1] - start[1]) * step / steps
        moves.append({"type": "pointerMove", "duration": 16, "x": int(x), "y": int(y)})
    moves.append({"type": "pointerUp", "button": 0})
    app.driver.command("POST", "/actions", {"actions": [
        {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": moves}]})


class FreeCompare(AppTestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-board-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.first = photo_folder(self.root / "first", large=False)
        self.second = photo_folder(self.root / "second", large=False)

    def start(self, *paths, theme="light"):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.addCleanup(shutil.rmtree, root, True)
        state = root / "home/.local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({**ACCEPTED, "theme_mode": theme, "last_tab": "multi"}))
        return self.start_app(*map(str, paths), env=ENGLISH, root=root)

    def open_later(self, app, *paths):
        """A later launch hands its paths to the running application."""
        later = subprocess.run([APP, *map(str, paths)], env=app.environment(), capture_output=True, timeout=TIMEOUT)
        self.assertEqual(later.returncode, 0, later.stderr)

    def test_launch_paste_drop_and_sync_pan(self):
        # Images of two folders given at launch: all three on the board, side by side.
        launched = [self.first[0], self.second[1], self.first[2]]
        app = self.start(*launched)
        found = painted(app, 3)
        self.assertEqual([t["name"] for t in found], [p.name for p in launched])
        self.assertEqual(app.driver.execute(GRID), ["3", "1"])
        self.assertEqual(app.driver.execute("return document.querySelector('.count').textContent"), "3/9")

        # A PNG on the clipboard, pasted with Ctrl+V.
        xclip = self.copy_to_clipboard(self.second[2])
        press(app, CONTROL, "v")
        found = painted(app, 4)
        self.assertTrue(found[3]["name"].startswith("clipboard-"), found[3]["name"])
        self.assertEqual(app.driver.execute(GRID), ["2", "2"])
        stop_process(xclip)

        # A file dropped on the board from another program.
        dropped = self.second[0]
        window = xwininfo(app.main_window_id())
        source = self.drop_files(app, [dropped], (window["width"] // 2, window["height"] // 2),
                                 lambda: app.driver.execute("return !!document.querySelector('.drop-frame')"))
        found = painted(app, 5)
        self.assertEqual(found[4]["name"], dropped.name)
        self.assertEqual(app.driver.execute(GRID), ["3", "2"])
        stop_process(source)

        # Synchronised pan: zoomed in, a drag on one tile moves every tile.
        for _ in range(6):
            click(app, "Zoom all in")
        click(app, "Sync pan: drag any image to move all images together")
        wait_until(lambda: app.driver.execute(
            "return document.querySelector(\".board-toolbar button[aria-label^='Sync pan']\").ariaPressed") == "true",
            what="sync pan on")
        before = tiles(app)
        box = app.driver.execute(
            "const r = document.querySelectorAll('.multi-tile canvas')[1].getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];")
        drag(app, box, (box[0] - 60, box[1] - 40))
        moved = []

        def all_moved():
            moved[:] = [a["sum"] != b["sum"] for a, b in zip(tiles(app), before)]
            return all(moved)
        try:
            wait_until(all_moved, what="every tile to move")
        except TimeoutError:
            self.fail(f"tiles moved: {moved}")

    def test_clear_asks_in_the_interface_dialog(self):
        app = self.start(self.first[0], self.second[1])
        painted(app, 2)
        for answer, left in (("Cancel", 2), ("Clear", 0)):
            click(app, "Clear")
            self.assertIn("Clear all images in Free Compare?", app.driver.dialog_text())
            self.assertIsNone(app.driver.alert_text())
            self.assertEqual(app.driver.execute("return document.activeElement.closest('[role=dialog]') && "
                                                "document.activeElement.textContent"), "Clear")
            app.driver.answer_dialog(answer)
            wait_until(lambda: len(tiles(app)) == left, what=f"{left} images on the board")

    def test_file_information_and_fullscreen_all(self):
        launched = [self.first[0], self.second[1], self.first[2]]
        app = self.start(*launched)
        painted(app, 3)
        main_handle = app.driver.command("GET", "/window")

        # The pointer over a tile's title shows the file's information; leaving it hides it.
        box = app.driver.execute("const r = document.querySelectorAll('.multi-tile .title')[1].getBoundingClientRect();"
                                 "return [r.left + 10, r.top + r.height / 2];")
        point(app, *box)
        popup = wait_until(lambda: app.driver.execute("return document.querySelector('.file-info-popup')?.innerText"),
                           what="the file information")
        self.assertIn(str(launched[1]), popup)
        self.assertIn("1280 × 960", popup)
        self.assertIn("File size", popup)
        point(app, *app.driver.execute("const r = document.querySelector('.count').getBoundingClientRect();"
                                    "return [r.left + r.width / 2, r.top + r.height / 2];"))
        wait_until(lambda: not app.driver.execute("return !!document.querySelector('.file-info-popup')"),
                   what="the information to close")

        # "Fullscreen all" opens every image in the multi-image viewer; Escape closes it.
        click(app, "Fullscreen compare all images")
        wait_until(lambda: x_window(app, "Lumvexa Free Compare Fullscreen"), what="the multi viewer")
        app.driver.switch_to_page("multi-fullscreen-viewer")
        wait_until(lambda: app.driver.execute(
            "return document.querySelectorAll('.multi-fullscreen-cell.loaded').length") == 3, what="three images")
        press_in_turn(app, ESCAPE)
        wait_until(lambda: x_window(app, "Lumvexa Free Compare Fullscreen") is None, what="the multi viewer to close")
        app.driver.command("POST", "/window", {"handle": main_handle})
        self.assertEqual(len(tiles(app)), 3)

    def test_actual_size_and_the_loupe_show_the_file_itself(self):
        # Three tiles draw copies scaled for their cells; at 1:1 a tile shows the file's own pixels.
        launched = [self.first[0], self.first[1], self.second[2]]
        app = self.start(*launched)
        painted(app, 3)
        click(app, "Show all at 1:1")
        wait_until(lambda: app.driver.execute_async(FILE_PIXELS, 1, str(launched[1]), 0, 0)["difference"] <= 2,
                   what="the file's pixels at 1:1")

        # Picking a pixel: the loupe names the image pixel under the pointer, magnifies the file's own
        # pixels around it and gives that pixel's colour.
        click(app, "Pick pixels: move over an image to inspect coordinates, RGB, and HEX")
        centre = app.driver.execute("const r = document.querySelectorAll('.multi-tile canvas')[1].getBoundingClientRect();"
                                    "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")
        point(app, *centre)
        text = wait_until(lambda: app.driver.execute("return document.querySelector('.pixel-loupe')?.innerText"),
                          what="the loupe")
        x, y = map(int, text.split("Coords：")[1].split()[0].split(","))
        self.assertLessEqual(abs(x - 640) + abs(y - 480), 2, text)
        # The magnifier's cell two pixels right and down of the middle one (cells of 8 px, 7 on each side).
        magnified = app.driver.execute("return Array.from(document.querySelector('.pixel-loupe canvas').getContext('2d')"
                                       ".getImageData(76, 76, 1, 1).data.slice(0, 3))")
        self.assertEqual(magnified, app.driver.execute_async(FILE_PIXELS, 1, str(launched[1]), x + 2, y + 2)["colour"])
        r, g, b = app.driver.execute_async(FILE_PIXELS, 1, str(launched[1]), x, y)["colour"]
        self.assertIn(f"RGB：{r},{g},{b}", text)

    def test_reference_screenshots(self):
        """Rewrites the board's reference pictures when asked to."""
        if os.environ.get("LUMVEXA_UPDATE_SCREENSHOTS") != "1":
            self.skipTest("LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the reference screenshots")
        left, right = photo_folder(self.root / "left"), photo_folder(self.root / "right")
        mixed = [p for pair in zip(left, right) for p in pair]
        for theme in ("light", "dark"):
            app = self.start(theme=theme)
            for count, paths in ((9, mixed[:9]), (4, mixed[:4]), (1, mixed[:2])):
                self.open_later(app, *paths)
                if count == 1:
                    painted(app, 2)
                    app.driver.execute("document.querySelectorAll('button[aria-label=Remove]')[1].click()")
                painted(app, count)
                name = f"board-{theme}-{count}.png"
                screenshot(app, name)
                # Photographs make large pictures: half size and 128 colours are enough to review.
                picture = str(SCREENSHOTS / name)
                subprocess.run(["convert", picture, "-resize", "50%", "-dither", "None", "-colors", "128",
                                f"PNG8:{picture}"], check=True)
            app.stop()


if __name__ == "__main__":
    main()
