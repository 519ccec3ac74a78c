"""Why a picture or a folder cannot be shown, in Browse and in Folder Compare, with real photographs:
a valid picture over the pixel limit (or a header that claims as much) names its size and the
limit, a file the application may not read says that it cannot be read, a folder it may not read says so in the list and on its pane, and
a Folder Compare pair with one such side still shows the other side's picture, and a pane counts
the images below the path limit that its folder's listing found but could not take.

The application runs without the superuser's power over file permissions, so a file or folder of
mode 000 is unreadable to it."""

import json
import os
import pathlib
import shutil
import struct
import subprocess
import tempfile
import zlib

import photos
from app_steps import ACTIVE_NAME, PAINTED, RIGHT, click_history_entry, press
from harness import APP, CLI, ENGLISH, AppTestCase, main, png_bytes, wait_until
from test_browse import click

TOO_LARGE = "20000 × 20000 is larger than the 256-megapixel limit"
NOT_READABLE = "Cannot be read"
FOLDER_NOT_READABLE = "Access to this folder is required."

# The alert over pane A or B (0 or 1), or null.
PANE_ALERT = "return document.querySelectorAll('.pane-area')[arguments[0]].querySelector('[role=alert]')?.innerText.trim() ?? null"
# Whether pane A or B paints a picture: opaque pixels of more than one colour around its centre.
PANE_PAINTED = PAINTED.replace("document.querySelector('.canvas-area canvas')",
                               "document.querySelectorAll('.pane-area canvas')[arguments[0]]")

# The count of images that pane A's folder listing could not take, or null.
UNLISTED = "return document.querySelectorAll('.pane-area')[0].querySelector('.unlisted-note')?.textContent ?? null"


def large_png(path, width=20000, height=20000):
    """A valid grey PNG of `width` × `height`, written row by row: a few hundred kilobytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    packer = zlib.compressobj(1)
    row = bytes(width + 1)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


class FailureReasons(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-reasons-"))
        sources = photos.sources()
        cls.folder = cls.root / "pictures"
        cls.folder.mkdir()
        shutil.copyfile(sources[0], cls.folder / "a-photo.jpg")
        large_png(cls.folder / "b-large.png")
        locked_file = cls.folder / "c-locked.jpg"
        shutil.copyfile(sources[1], locked_file)
        locked_file.chmod(0)
        (cls.folder / "d-bomb.png").write_bytes(png_bytes(20000, 20000, b"\0" * 64))
        cls.locked = cls.root / "locked"
        cls.locked.mkdir()
        shutil.copyfile(sources[2], cls.locked / "inside.jpg")
        cls.locked.chmod(0)
        cls.deep = cls.root / "deep"
        cls.deep.mkdir()
        shutil.copyfile(sources[0], cls.deep / "top.jpg")
        folder = os.open(cls.deep, os.O_RDONLY | os.O_DIRECTORY)
        # Seventeen folders of 255 characters, made one below the other: the image at the bottom
        # has a path of over 4096 bytes, which no call taking a whole path gets through.
        for _ in range(17):
            os.mkdir("d" * 255, dir_fd=folder)
            below = os.open("d" * 255, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
            os.close(folder)
            folder = below
        with open(os.open("far.jpg", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder), "wb") as far:
            far.write(sources[0].read_bytes())
        os.close(folder)

    @classmethod
    def tearDownClass(cls):
        cls.locked.chmod(0o755)
        shutil.rmtree(cls.root, ignore_errors=True)

    def start(self, *args, tab="single"):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.addCleanup(shutil.rmtree, root, True)
        state = root / "home/.local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({"language_mode": "en", "last_tab": tab, "accepted_legal_revision": "2026-07-01"}))
        return self.start_app(*map(str, args), env=ENGLISH, root=root, bound_by_permissions=True)

    def open_from_history(self, app, category, button, folder):
        """Opens `folder` from the history popup of `button`, with `folder` put in `category` first."""
        app.invoke("add_history", {"category": category, "folder": str(folder)})
        click(app, f"button[aria-label='{button}']")
        click_history_entry(app, folder)

    def test_browse_says_why_in_the_list_and_on_the_canvas(self):
        app = self.start(self.folder / "a-photo.jpg")
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == "a-photo.jpg", what="a-photo.jpg selected")
        wait_until(lambda: app.driver.execute(PAINTED), what="a-photo.jpg painted")
        click(app, "button[aria-label='Expand image list']")
        active_row = "return document.querySelector('.browse-image-row.active')?.textContent ?? ''"
        canvas_alert = "return document.querySelector('.canvas-area [role=alert]')?.innerText ?? ''"
        for name, reason in (("b-large.png", TOO_LARGE), ("c-locked.jpg", NOT_READABLE)):
            press(app, RIGHT)
            wait_until(lambda: app.driver.execute(ACTIVE_NAME) == name, what=f"{name} selected")
            alert = wait_until(lambda: app.driver.execute(canvas_alert), what=f"the reason for {name}")
            self.assertEqual(alert.split("\n"), [f"Cannot show {name}", reason])
            wait_until(lambda: reason in app.driver.execute(active_row), what=f"the row of {name} to say why")
            self.assertFalse(app.driver.execute(PAINTED))

        # A folder that cannot be read says so in the list and on the canvas.
        self.open_from_history(app, "single", "Recent folders", self.locked)
        wait_until(lambda: app.driver.execute("return document.querySelector('.list-empty')?.textContent")
                   == FOLDER_NOT_READABLE, what="the list to say that the folder cannot be read")
        self.assertIn(FOLDER_NOT_READABLE, app.driver.execute("return document.querySelector('.canvas-area').innerText"))

    def test_folder_compare_says_why_on_the_failed_pane_and_shows_the_other(self):
        app = self.start(tab="compare")
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP}
        for failed, reason in (("b-large.png", TOO_LARGE), ("c-locked.jpg", NOT_READABLE), ("d-bomb.png", TOO_LARGE)):
            subprocess.run([CLI, "--json", "compare", "--a", self.folder / failed, "--b", self.folder / "a-photo.jpg"],
                           env=env, check=True, capture_output=True)
            alert = wait_until(lambda: (text := app.driver.execute(PANE_ALERT, 0)) and failed in text and text,
                               what=f"pane A to say why {failed} fails")
            self.assertEqual(alert.split("\n"), [f"Cannot show {failed}", reason])
            wait_until(lambda: app.driver.execute(PANE_PAINTED, 1), what="pane B to show a-photo.jpg")
            self.assertIsNone(app.driver.execute(PANE_ALERT, 1))
            self.assertFalse(app.driver.execute(PANE_PAINTED, 0))

        # Below a chain of folders whose paths outgrow the path limit, an image is found but cannot be
        # listed: the pane counts it.
        subprocess.run([CLI, "--json", "dir-compare", "--a-dir", self.deep, "--b-dir", self.folder],
                       env=env, check=True, capture_output=True)
        wait_until(lambda: app.driver.execute("return document.querySelector('.pair-text').textContent") == "A 1/1 / B 1/4",
                   what="both folders")
        self.assertIsNone(app.driver.execute(UNLISTED))
        click(app, "button[aria-label='Current-folder mode. Click to include subfolders.']")
        self.assertEqual(wait_until(lambda: app.driver.execute(UNLISTED), what="pane A to count what it could not list"),
                         "Images not listed because their paths are too long: 1")
        self.assertEqual(app.driver.execute("return document.querySelector('.pair-text').textContent"), "A 1/1 / B 1/4")

        # A folder that cannot be read says so on its pane.
        self.open_from_history(app, "compare_b", "B history", self.locked)
        alert = wait_until(lambda: app.driver.execute(PANE_ALERT, 1), what="pane B to say that its folder cannot be read")
        self.assertEqual(alert.split("\n"), ["locked", FOLDER_NOT_READABLE])
        self.assertTrue(app.driver.execute("return document.querySelector('.pair-text').textContent").endswith("/ B 0/0"))


if __name__ == "__main__":
    main()
