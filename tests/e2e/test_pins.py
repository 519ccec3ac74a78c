"""Pins made by the real lumvexa-cli in the running application: the pin window's size, place and
X properties, its session file, the controls window that the pointer shows and hides, the opacity
slider, Escape, pins of the clipboard, and the failures that open no window."""

import json
import os
import pathlib
import subprocess
import time

from harness import APP, TIMEOUT, AppTestCase, main, wait_until, xprop, xwininfo
from photos import photo_folder

CLI = os.environ.get("LUMVEXA_CLI_BIN", str(pathlib.Path(APP).resolve().parents[1] / "cli/lumvexa-cli"))


def move_pointer(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


class Pins(AppTestCase):
    def setUp(self):
        self.app = self.start_app()
        self.photo = photo_folder(self.app.root / "photos")[0]  # 4000 x 3000

    def cli(self, *args, expect_ok=True):
        env = {**self.app.environment(), "LUMVEXA_APP_BIN": APP}
        done = subprocess.run([CLI, "pin", *args, "--json"], env=env, capture_output=True, timeout=TIMEOUT)
        ack = json.loads(done.stdout)
        self.assertEqual(ack["ok"], expect_ok, (ack, done.stderr))
        return ack

    def pin_windows(self, title):
        """The application's top-level X windows with this exact title."""
        return [w for w in self.app.window_ids() if xprop(w, "WM_NAME").endswith(f'"{title}"') and
                "program specified size" in xprop(w, "WM_NORMAL_HINTS")]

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

    def opacity(self, window):
        return xprop(window, "_NET_WM_WINDOW_OPACITY").rpartition("=")[2].strip()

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
        hints = xprop(pin, "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 48 by 36", hints)
        self.assertIn("aspect ratio: 4000/3000 to 4000/3000", hints.replace("\t", "").replace("\n", " "))
        self.assertIn("0x7fffffff", xprop(pin, "_NET_WM_WINDOW_OPACITY"))

        # Hovering shows the controls directly below the pin, centred; leaving hides them.
        [controls] = wait_until(lambda: self.pin_windows("Lumvexa Pin Controls"), what="the controls window")
        move_pointer(1500, 900)
        time.sleep(0.3)
        for x in (200, 220, 240):
            move_pointer(x, 200)
            time.sleep(0.1)
        wait_until(lambda: xwininfo(controls)["map_state"] == "IsViewable", what="the controls to show")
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
        wait_until(lambda: self.opacity(pin) == hex(round(0.37 * 0xFFFFFFFF)), what="the new opacity")

        # Escape on the pin closes both windows and removes the session, never the photo.
        self.page_of("pin&")
        self.app.driver.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));")
        wait_until(lambda: not self.pin_windows("Lumvexa Pin") and not self.pin_windows("Lumvexa Pin Controls"),
                   what="both windows to close")
        self.assertFalse(session.exists())
        self.assertTrue(self.photo.is_file())

    def test_pin_of_the_clipboard_and_what_cannot_be_pinned(self):
        copy = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/jpeg", "-i", str(self.photo)])
        self.addCleanup(lambda: copy.poll() is None and copy.kill())
        time.sleep(0.3)
        ack = self.cli("--clipboard")
        session = json.loads((self.app.cache_dir / "pin-sessions" / f"{ack['metrics']['pin_id']}.json").read_text())
        saved = pathlib.Path(session["snapshotPath"])
        self.assertEqual(saved.parent, self.app.cache_dir / "clipboard")
        self.assertEqual((session["snapshotPixelWidth"], session["snapshotPixelHeight"]), (4000, 3000))
        wait_until(lambda: self.mapped("Lumvexa Pin"), what="the clipboard pin")
        self.page_of("pin&")
        self.app.driver.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));")
        wait_until(lambda: not self.pin_windows("Lumvexa Pin"), what="the clipboard pin to close")
        wait_until(lambda: not saved.exists(), what="the clipboard image to go")

        # Text on the clipboard, and a file that is no image, open nothing.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=b"just text", check=True)
        time.sleep(0.3)
        empty = self.cli("--clipboard", expect_ok=False)
        self.assertEqual((empty["error_code"], empty["message"]), ("pin_unavailable", "No image was available to pin."))
        notes = self.app.root / "notes.txt"
        notes.write_text("not an image")
        refused = self.cli("--image", str(notes), expect_ok=False)
        self.assertEqual((refused["error_code"], refused["message"]), ("pin_failed", f"Unsupported image file: {notes}"))
        time.sleep(0.3)
        self.assertEqual(self.pin_windows("Lumvexa Pin"), [])


if __name__ == "__main__":
    main()
