"""Pins made by the real lumvexa-cli in the running application: the pin window's size, place and
X properties, its session file, the controls window that the pointer shows and hides, the opacity
slider, Escape, pins of the clipboard, the failures that open no window, and a pin of what Browse
shows."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import time

from harness import APP, CLI, ENGLISH, TIMEOUT, AppTestCase, main, png_bytes, wait_until, xprop, xwininfo
from hostile_images import gif_screen_bomb
from photos import photo_folder

SCREENSHOTS = pathlib.Path(__file__).resolve().parents[2] / "ui/tests/fixtures/screenshots"


def move_pointer(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


class Pins(AppTestCase):
    def setUp(self):
        self.start("light")

    def start(self, theme):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-pins-"))
        self.addCleanup(shutil.rmtree, root, True)
        state = root / "home/.local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({"language_mode": "en", "theme_mode": theme, "accepted_legal_revision": "2026-07-01"}))
        self.photo = photo_folder(root / "photos")[0]  # 4000 x 3000
        self.app = self.start_app(str(self.photo), env=ENGLISH, root=root)

    def hover_until_controls_show(self, x, y):
        """Leaves the pin, comes back over it at (x, y) and waits for its controls; answers them."""
        [controls] = wait_until(lambda: self.pin_windows("Lumvexa Pin Controls"), what="the controls window")
        move_pointer(1500, 900)
        wait_until(lambda: xwininfo(controls)["map_state"] != "IsViewable", what="the controls to hide")
        for step in (0, 20, 40):
            move_pointer(x + step, y)
        wait_until(lambda: xwininfo(controls)["map_state"] == "IsViewable", what="the controls to show")
        return controls

    def cli(self, *args, expect_ok=True, exit_status=None):
        env = {**self.app.environment(), "LUMVEXA_APP_BIN": APP}
        done = subprocess.run([CLI, "pin", *args, "--json"], env=env, capture_output=True, timeout=TIMEOUT)
        ack = json.loads(done.stdout)
        self.assertEqual(ack["ok"], expect_ok, (ack, done.stderr))
        if exit_status is not None:
            self.assertEqual(done.returncode, exit_status, ack)
        return ack

    def pin_windows(self, title):
        """The application's top-level X windows with this exact title."""
        return [w for w in self.app.window_ids() if xprop(w, "WM_NAME").endswith(f'"{title}"')]

    def mapped(self, title):
        return [w for w in self.pin_windows(title) if xwininfo(w)["map_state"] == "IsViewable"]

    def page_of(self, view):
        """Switches WebDriver to the window whose page shows `view`."""
        driver = self.app.driver

        def find():
            for handle in driver.window_handles():
                driver.command("POST", "/window", {"handle": handle})
                if f"view={view}" in driver.url():
                    return handle
            return None
        return wait_until(find, what=f"the {view} page")

    def close_pin_page(self):
        """Escape on the pin page, once its view is there to hear it: a window shown by its opener
        may still be loading its page."""
        self.page_of("pin&")
        wait_until(lambda: self.app.driver.execute("return document.querySelector('.pin-viewer') !== null"),
                   what="the pin's view")
        self.app.driver.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));")

    def opacity(self, window):
        """The window's opacity property as a fraction (it carries 8 bits, repeated)."""
        value = xprop(window, "_NET_WM_WINDOW_OPACITY").rpartition("=")[2].strip()
        return int(value) / 0xFFFFFFFF if value.isdigit() else None

    def test_pin_of_a_photo_shows_hides_and_closes(self):
        ack = self.cli("--image", str(self.photo), "--position", "top-left", "--opacity", "0.5")
        pin_id = ack["metrics"]["pin_id"]
        session = self.app.cache_dir / "pin-sessions" / f"{pin_id}.json"
        self.assertTrue(session.is_file())
        self.assertEqual(json.loads(session.read_text())["initialWidth"], 480)

        [pin] = wait_until(lambda: self.mapped("Lumvexa Pin"), what="the pin window")
        geometry = xwininfo(pin)
        self.assertEqual((geometry["x"], geometry["y"], geometry["width"], geometry["height"]), (24, 24, 480, 360))
        state = xprop(pin, "_NET_WM_STATE")
        for flag in ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"):
            self.assertIn(flag, state)
        # The pin keeps its shape when the user resizes it by the edge band, with no aspect hint that
        # would bend its size. GTK hands the size hints over at its next layout, maybe after the map.
        size_hints = lambda: dict(line.strip().partition(": ")[::2] for line in xprop(pin, "WM_NORMAL_HINTS").splitlines()[1:])
        hints = wait_until(lambda: (lambda hints: hints.get("program specified minimum size") == "48 by 36" and hints)(size_hints()),
                           what="the pin's minimum size hint")
        self.assertNotIn("program specified minimum aspect ratio", hints)
        self.assertAlmostEqual(self.opacity(pin), 0.5, delta=1 / 255)

        # Once the page shows the photo, hovering shows the controls directly below the pin, centred;
        # leaving hides them.
        self.page_of("pin&")
        wait_until(lambda: self.app.driver.execute("return !document.querySelector('.overlay')"), what="the photo")
        controls = self.hover_until_controls_show(200, 200)
        shown = xwininfo(controls)
        self.assertEqual((shown["x"], shown["y"], shown["width"], shown["height"]), (71, 384, 386, 44))
        move_pointer(1500, 900)
        wait_until(lambda: xwininfo(controls)["map_state"] != "IsViewable", what="the controls to hide")

        # The slider of the controls page sets the pin window's opacity.
        self.page_of("pin-controls")
        self.app.driver.execute("""
            const slider = document.querySelector('input[type=range]');
            slider.value = '37';
            slider.dispatchEvent(new Event('input', { bubbles: true }));""")
        wait_until(lambda: abs(self.opacity(pin) - 0.37) <= 1 / 255, what="the new opacity")

        # Escape on the pin closes both windows and removes the session, never the photo.
        self.close_pin_page()
        wait_until(lambda: not self.pin_windows("Lumvexa Pin") and not self.pin_windows("Lumvexa Pin Controls"),
                   what="both windows to close")
        self.assertFalse(session.exists())
        self.assertTrue(self.photo.is_file())

    def test_pin_of_the_clipboard_and_what_cannot_be_pinned(self):
        self.copy_to_clipboard(self.photo, kind="image/jpeg")
        ack = self.cli("--clipboard")
        session = json.loads((self.app.cache_dir / "pin-sessions" / f"{ack['metrics']['pin_id']}.json").read_text())
        saved = pathlib.Path(session["snapshotPath"])
        self.assertEqual(saved.parent, self.app.cache_dir / "clipboard")
        self.assertEqual((session["snapshotPixelWidth"], session["snapshotPixelHeight"]), (4000, 3000))
        wait_until(lambda: self.mapped("Lumvexa Pin"), what="the clipboard pin")
        self.close_pin_page()
        wait_until(lambda: not self.pin_windows("Lumvexa Pin"), what="the clipboard pin to close")
        wait_until(lambda: not saved.exists(), what="the clipboard image to go")

        # Text on the clipboard, and a file that is no image, open nothing.
        self.copy_to_clipboard(text="just text")
        empty = self.cli("--clipboard", expect_ok=False)
        self.assertEqual((empty["error_code"], empty["message"]), ("pin_unavailable", "No image was available to pin."))
        notes = self.app.root / "notes.txt"
        notes.write_text("not an image")
        refused = self.cli("--image", str(notes), expect_ok=False)
        self.assertEqual((refused["error_code"], refused["message"]), ("pin_failed", f"Unsupported image file: {notes}"))
        # A supported name on what no decoder reads fails as well, with the exit status of a failure
        # and its reason: damaged (also a photograph cut off after a header that reads, of which a
        # pin would show nothing), or larger than the pixel limit (told from the header).
        damaged = "Cannot be decoded"
        photo = self.photo.read_bytes()
        refusals = {"text.png": (b"just some text", damaged), "short.png": (b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", damaged),
                    "cut.jpg": (photo[:len(photo) // 2], damaged),
                    "drawing.png": (b'<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>', damaged),
                    "bomb.png": (png_bytes(60000, 60000, b"\0" * 64), "60000 × 60000 is larger than the 256-megapixel limit"),
                    "bomb.gif": (gif_screen_bomb(), "65535 × 65535 is larger than the 256-megapixel limit")}
        for name, (content, reason) in refusals.items():
            path = self.app.root / name
            path.write_bytes(content)
            failed = self.cli("--image", str(path), expect_ok=False, exit_status=1)
            self.assertEqual((failed["error_code"], failed["message"]), ("pin_failed", f"{path}: {reason}"))
        # A FIFO exists, but is no file to read.
        fifo = self.app.root / "fifo.png"
        os.mkfifo(fifo)
        special = self.cli("--image", str(fifo), expect_ok=False, exit_status=2)
        self.assertEqual(special["message"], "Image path is not a regular file.")
        self.assertEqual(self.pin_windows("Lumvexa Pin"), [])
        self.assertEqual(list((self.app.cache_dir / "pin-sessions").glob("*.json")), [])

    def test_pin_of_what_browse_shows(self):
        driver = self.app.driver
        button = "[aria-label='Pin current image snapshot to screen']"
        shown = f"""return document.querySelector("{button}")?.disabled === false &&
                   document.querySelector('.canvas-area canvas').width > 300"""
        wait_until(lambda: driver.execute(shown), what="the photo in Browse")
        driver.execute(f"document.querySelector(\"{button}\").click()")
        [pin] = wait_until(lambda: self.mapped("Lumvexa Pin"), what="the pin window")
        [snapshot] = wait_until(lambda: list((self.app.cache_dir / "pin-snapshots").glob("*.png")), what="the snapshot")
        self.assertEqual(xwininfo(pin)["width"], 480)
        # The pin page draws the snapshot: its canvas holds opaque pixels of more than one colour.
        self.page_of("pin&")
        painted = """
            const canvas = document.querySelector('canvas');
            const context = canvas.getContext('2d');
            const pixels = [0.3, 0.5, 0.7].map((f) =>
              [...context.getImageData(canvas.width * f, canvas.height * f, 1, 1).data].join());
            return !document.querySelector('.overlay') && new Set(pixels).size > 1;"""
        wait_until(lambda: driver.execute(painted), what="the snapshot on the pin page")
        self.close_pin_page()
        wait_until(lambda: not snapshot.exists(), what="the snapshot to go")
        self.assertTrue(self.photo.is_file())

    def test_reference_screenshots(self):
        """Rewrites the reference pictures of a pin with its controls when asked to."""
        if os.environ.get("LUMVEXA_UPDATE_SCREENSHOTS") != "1":
            self.skipTest("LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the reference screenshots")
        for theme in ("light", "dark"):
            if theme != "light":
                self.app.stop()
                self.start(theme)
            self.cli("--image", str(self.photo), "--position", "top-left")
            wait_until(lambda: self.mapped("Lumvexa Pin"), what="the pin window")
            self.page_of("pin&")
            wait_until(lambda: self.app.driver.execute("return !document.querySelector('.overlay')"), what="the photo")
            self.hover_until_controls_show(200, 200)
            for step in range(4):  # a moving pointer keeps the controls while their page paints
                move_pointer(240 + 10 * step, 220)
                time.sleep(0.5)
            picture = SCREENSHOTS / f"pin-{theme}.png"
            subprocess.run(["import", "-window", "root", "-crop", "528x456+0+0", "+repage", str(picture)], check=True)


if __name__ == "__main__":
    main()
