"""Clipboard auto-pin with the real application: a photograph copied with xclip opens a pin at the
pointer, repeats and text open none, the global shortcut (pressed with xdotool) and lumvexa-cli
pause and resume it, a start without accepted terms keeps it off, and a header bomb is refused with
the size limit's message before it is decoded, leaving no copy in the cache."""

import json
import pathlib
import shutil
import subprocess
import tempfile

from harness import APP, CLI, TIMEOUT, AppTestCase, main, peak_memory_mib, wait_until, xwininfo
from hostile_images import CLAIMED, jpeg_bomb
from photos import SMALL
PNG_PHOTO = SMALL[2]  # 800x600 PNG
JPEG_PHOTO = SMALL[0]  # 1024x768 camera JPEG
THIRD_PHOTO = SMALL[1]  # 1280x960 camera JPEG
POINTER = (1300, 900)
LIMIT_MESSAGE = f"{CLAIMED} × {CLAIMED} is larger than the 256-megapixel limit"
# Decoding the bomb would take the application past this (a 20000² image is 1.6 GB as RGBA).
APP_MEMORY_LIMIT_MIB = 800


def write_state(root, **settings):
    state = {"accepted_legal_revision": "2026-07-01", "clipboard_auto_pin_position": "auto", **settings}
    path = root / "home/.local/share/lumvexa/state.json"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(state))
    return path


class ClipboardAutoPin(AppTestCase):
    def start_with(self, **settings):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.addCleanup(shutil.rmtree, root, True)
        state_path = write_state(root, **settings)
        return self.start_app(root=str(root)), state_path

    def status(self, app):
        kind, value = app.invoke("get_clipboard_auto_pin_status")
        self.assertEqual(kind, "ok", value)
        return value

    def observed_after(self, app, before):
        """Waits until the watcher observed a change after `before`."""
        return wait_until(lambda: (lambda status: status if (status["last_observed_change_id"] or 0) > before else None)(
            self.status(app)), what="the watcher to observe the copy")

    def pins(self, app):
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.app_pid), "--name", "^Lumvexa Pin$"],
                               capture_output=True, text=True).stdout.split()
        return [int(window) for window in found]

    def cli(self, app, *args):
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP}
        done = subprocess.run([CLI, "clipboard-watch", *args, "--json"], env=env, capture_output=True, text=True,
                              timeout=TIMEOUT)
        return done.returncode, json.loads(done.stdout)

    def test_copies_become_pins_until_paused(self):
        app, state_path = self.start_with(clipboard_auto_pin_enabled=True)
        start = self.status(app)
        self.assertTrue(start["enabled"])
        self.assertFalse(start["paused"])

        # A photograph copied in another application: one pin, its lower right corner at the pointer.
        subprocess.run(["xdotool", "mousemove", str(POINTER[0]), str(POINTER[1])], check=True)
        self.copy_to_clipboard(PNG_PHOTO)
        pin = wait_until(lambda: self.pins(app), what="a pin window")[0]
        frame = wait_until(lambda: (lambda f: f if f["map_state"] == "IsViewable" else None)(xwininfo(pin)))
        self.assertEqual((frame["width"], frame["height"]), (800, 600))
        self.assertLessEqual(abs(frame["x"] + frame["width"] - POINTER[0]), 2, frame)
        self.assertLessEqual(abs(frame["y"] + frame["height"] - POINTER[1]), 2, frame)
        pinned = self.status(app)
        self.assertIsNotNone(pinned["last_pinned_at"])

        # The same photograph again and a text: observed, nothing pinned. The watcher takes one copy
        # at a time, so once it observed the text it was done with the photograph.
        seen = pinned["last_observed_change_id"]
        self.copy_to_clipboard(PNG_PHOTO)
        seen = self.observed_after(app, seen)["last_observed_change_id"]
        self.copy_to_clipboard(text="not an image")
        observed = self.observed_after(app, seen)
        self.assertEqual(observed["last_pinned_at"], pinned["last_pinned_at"])
        self.assertEqual(len(self.pins(app)), 1)

        # Another photograph: a second pin.
        self.copy_to_clipboard(JPEG_PHOTO, kind="image/jpeg")
        wait_until(lambda: len(self.pins(app)) == 2, what="a second pin")

        # The global shortcut pauses: the state file says so and a copy opens nothing.
        subprocess.run(["xdotool", "key", "ctrl+alt+a"], check=True)
        wait_until(lambda: json.loads(state_path.read_text())["clipboard_auto_pin_paused"], what="paused in state.json")
        self.assertTrue(self.status(app)["paused"])
        self.copy_to_clipboard(PNG_PHOTO)
        subprocess.run(["xdotool", "key", "ctrl+alt+a"], check=True)
        wait_until(lambda: not json.loads(state_path.read_text())["clipboard_auto_pin_paused"], what="resumed")
        # The copy made while paused stays unpinned after the resume: the next photograph is the third pin.
        self.copy_to_clipboard(THIRD_PHOTO, kind="image/jpeg")
        wait_until(lambda: len(self.pins(app)) >= 3, what="a third pin")
        self.assertEqual(len(self.pins(app)), 3)

        # The command line: each action acknowledged with the status that results, in order.
        expected = [
            (["--pause"], True, True, "auto", "Ctrl+Alt+A"),
            (["--resume"], True, False, "auto", "Ctrl+Alt+A"),
            (["--off"], False, False, "auto", "Ctrl+Alt+A"),
            (["--on"], True, False, "auto", "Ctrl+Alt+A"),
            (["--position", "top-left", "--shortcut", "ctrl+shift+k"], True, False, "top-left", "Ctrl+Shift+K"),
        ]
        for args, enabled, paused, position, shortcut in expected:
            status, ack = self.cli(app, *args)
            self.assertEqual(status, 0, ack)
            self.assertEqual(ack["message"], "Updated Lumvexa clipboard auto pin.")
            self.assertEqual(ack["metrics"], {"enabled": enabled, "paused": paused, "position": position, "shortcut": shortcut})
        stored = json.loads(state_path.read_text())
        self.assertEqual(stored["clipboard_auto_pin_shortcut"], "Ctrl+Shift+K")
        self.assertEqual(stored["clipboard_auto_pin_position"], "top-left")

        # The new shortcut pauses and resumes; the old one is let go: with both pressed in turn only
        # the new one counts.
        subprocess.run(["xdotool", "key", "ctrl+alt+a"], check=True)
        subprocess.run(["xdotool", "key", "ctrl+shift+k"], check=True)
        wait_until(lambda: self.status(app)["paused"], what="paused by the new shortcut alone")
        subprocess.run(["xdotool", "key", "ctrl+shift+k"], check=True)
        wait_until(lambda: not self.status(app)["paused"], what="resumed by the new shortcut")

    def test_a_header_bomb_is_refused_before_it_is_decoded(self):
        app, _ = self.start_with(clipboard_auto_pin_enabled=True)
        bomb = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-bomb-")) / "bomb.jpg"
        self.addCleanup(shutil.rmtree, bomb.parent, True)
        bomb.write_bytes(jpeg_bomb())
        self.copy_to_clipboard(bomb, kind="image/jpeg")
        self.assertEqual(wait_until(lambda: self.status(app)["error"], what="the refusal"), LIMIT_MESSAGE)
        self.assertEqual(app.invoke("save_clipboard_image_to_temp"), ("error", LIMIT_MESSAGE))
        self.assertEqual(self.pins(app), [])
        # Refused from its header: no copy was written to the cache.
        self.assertEqual(list(app.cache_dir.glob("clipboard/*")), [])
        self.assertLess(peak_memory_mib(app.app_pid), APP_MEMORY_LIMIT_MIB)

    def test_without_accepted_terms_auto_pin_stays_off(self):
        app, state_path = self.start_with(clipboard_auto_pin_enabled=True, accepted_legal_revision="2026-06-30")
        self.assertFalse(self.status(app)["enabled"])
        self.copy_to_clipboard(PNG_PHOTO)
        status, ack = self.cli(app, "--on")
        self.assertNotEqual(status, 0)
        self.assertFalse(ack["ok"])
        self.assertEqual(ack["error_code"], "clipboard_watch_failed")
        self.assertIn("terms", ack["message"])
        self.assertFalse(self.status(app)["enabled"])
        self.assertTrue(json.loads(state_path.read_text())["clipboard_auto_pin_enabled"], "the file keeps the choice")
        # The watcher left the copy alone.
        self.assertIsNone(self.status(app)["last_observed_change_id"])
        self.assertEqual(self.pins(app), [])


if __name__ == "__main__":
    main()
