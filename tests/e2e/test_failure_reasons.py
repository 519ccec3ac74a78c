"""Why a picture or a folder cannot be shown, with real photographs. One table of pictures that
cannot be shown, each with its reason: a valid picture over the pixel limit and headers that claim
as much (PNG, and BMP, GIF and HEIC, whose decoders refuse such headers themselves), a file the
application may not read, text named .png, and photographs cut off after a header that reads, one
of them of 50 megapixels. Every view says "Cannot show <name>" and the reason: Browse on its canvas
and in the file's row, Folder Compare on the failed pane (the other side still shows), the Free
Compare board on the tile, the single and the multi full-screen viewer; no view draws a part of a
damaged picture, and Folder Compare's similarity says that the comparison failed; a picture drawn
from an intact smaller copy that its file holds is named on its pane once the comparison finds its
damage. The answers of show, board and compare stay ok and name each picture with its reason, and a
pin of a damaged picture is refused with it. A path that is no image file the application may read
(an empty file, a folder named like an image, a file it may not read) fails every request that names
it, with one reason. A folder that cannot be read says so in Browse's list and on Folder Compare's
pane, and a pane counts the images below the path limit that its folder's listing found but could
not take.

The application runs without the superuser's power over file permissions, so a file or folder of
mode 000 is unreadable to it."""

import json
import os
import pathlib
import shutil
import struct
import subprocess
import tempfile

import photos
from app_steps import ACTIVE_NAME, PAINTED, RIGHT, click_history_entry, open_multi, open_single, press, records
from harness import APP, CLI, ENGLISH, TIMEOUT, AppTestCase, main, png_bytes, wait_until
from hostile_images import bmp_bomb, gif_screen_bomb, heic_bomb, large_png

TOO_LARGE = "20000 × 20000 is larger than the 256-megapixel limit"
NOT_READABLE = "Cannot be read"
DAMAGED = "Cannot be decoded"
FOLDER_NOT_READABLE = "Access to this folder is required."

# The pictures that cannot be shown, in name order after a-photo.jpg, with the reason of each.
FAILURES = {
    "b-large.png": TOO_LARGE,
    "c-locked.jpg": NOT_READABLE,
    "d-bomb.png": TOO_LARGE,
    "e-bomb.bmp": TOO_LARGE,
    "f-bomb.gif": "65535 × 65535 is larger than the 256-megapixel limit",
    "f-bomb.heic": TOO_LARGE,
    "g-text.png": DAMAGED,
    "h-cut.png": DAMAGED,
    "i-cut.jpg": DAMAGED,
    "j-cut-large.png": DAMAGED,
}

# The most images a board, and its full-screen view, shows at once.
BOARD_LIMIT = 9

# The title and the reason of the note in the element that `arguments[0]` selects, or null.
NOTE = """
const note = document.querySelector(arguments[0])?.querySelector('[role=alert]');
return note ? [note.querySelector('strong').textContent, note.querySelector('span').textContent] : null;"""
# The alert over pane A or B (0 or 1), or null.
PANE_ALERT = "return document.querySelectorAll('.pane-area')[arguments[0]].querySelector('[role=alert]')?.innerText.trim() ?? null"
# Whether pane A or B paints a picture: opaque pixels of more than one colour around its centre.
PANE_PAINTED = PAINTED.replace("document.querySelector('.canvas-area canvas')",
                               "document.querySelectorAll('.pane-area canvas')[arguments[0]]")
# Whether the single viewer's canvas paints a picture there.
VIEWER_PAINTED = PAINTED.replace(".canvas-area canvas", ".viewer-canvas")

# Folder Compare's similarity text.
SIMILARITY = "return document.querySelector('.similarity').textContent.trim()"

# The count of images that pane A's folder listing could not take, or null.
UNLISTED = "return document.querySelectorAll('.pane-area')[0].querySelector('.unlisted-note')?.textContent ?? null"


def tiff_cut_after_its_reduced_copy(path, width=2560, height=1280):
    """An uncompressed RGB TIFF of `width` × `height` whose pixel data ends after four rows, followed
    in its chain of pages by an intact copy of half its size marked as reduced, which views draw."""
    def page(size, subfile_type, pixels_at, pixel_bytes, next_page_at):
        longs = {254: subfile_type, 256: size[0], 257: size[1], 273: pixels_at, 278: size[1], 279: pixel_bytes}
        shorts = {259: 1, 262: 2, 277: 3}  # uncompressed, RGB, three samples
        entries = {tag: struct.pack("<HHII", tag, 4, 1, value) for tag, value in longs.items()}
        entries |= {tag: struct.pack("<HHIHH", tag, 3, 1, value, 0) for tag, value in shorts.items()}
        entries[258] = struct.pack("<HHII", 258, 3, 3, bits_at)  # eight bits a sample, written after the header
        return struct.pack("<H", len(entries)) + b"".join(entries[tag] for tag in sorted(entries)) + struct.pack("<I", next_page_at)

    bits_at = 8
    half = (width // 2, height // 2)
    rows = [bytes(value for x in range(half[0]) for value in (x % 256, y * 64, 128)) for y in range(4)]
    copy = b"".join(rows[y % 4] for y in range(half[1]))
    copy_at = bits_at + 6
    first_page_at = copy_at + len(copy)
    page_bytes = 2 + 10 * 12 + 4
    cut_at = first_page_at + 2 * page_bytes
    pathlib.Path(path).write_bytes(
        b"II*\0" + struct.pack("<I", first_page_at) + struct.pack("<HHH", 8, 8, 8) + copy
        + page((width, height), 0, cut_at, width * height * 3, first_page_at + page_bytes)
        + page(half, 1, copy_at, len(copy), 0)
        + rows[0] * 8)


def board_groups(names, beside=0):
    """`names` in groups that fill a board, or a full-screen view of one, beside `beside` other images."""
    size = BOARD_LIMIT - beside
    return [names[start:start + size] for start in range(0, len(names), size)]


def cut_in_half(source, target):
    data = pathlib.Path(source).read_bytes()
    pathlib.Path(target).write_bytes(data[:len(data) // 2])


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
        (cls.folder / "e-bomb.bmp").write_bytes(bmp_bomb())
        (cls.folder / "f-bomb.gif").write_bytes(gif_screen_bomb())
        (cls.folder / "f-bomb.heic").write_bytes(heic_bomb())
        (cls.folder / "g-text.png").write_text("just some text\n" * 64)
        png = cls.root / "photo.png"
        subprocess.run(["vips", "thumbnail", str(sources[2]), str(png), "1200"], check=True)
        cut_in_half(png, cls.folder / "h-cut.png")
        cut_in_half(sources[2], cls.folder / "i-cut.jpg")
        # 50 megapixels of one grey: a few dozen kilobytes, cut in the middle of its pixel data.
        large_png(cls.root / "large.png", 10000, 5000)
        cut_in_half(cls.root / "large.png", cls.folder / "j-cut-large.png")
        cls.drawn_small = cls.root / "drawn small"
        cls.drawn_small.mkdir()
        tiff_cut_after_its_reduced_copy(cls.drawn_small / "cut-page.tif")
        cls.refused = cls.root / "refused"
        cls.refused.mkdir()
        (cls.refused / "zero.jpg").write_bytes(b"")
        (cls.refused / "folder.jpg").mkdir()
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

    def answer(self, app, *args, ok=True):
        """The result of a `lumvexa-cli` request, which must be ok, or must fail."""
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP}
        done = subprocess.run([CLI, "--json", *map(str, args)], env=env, capture_output=True, timeout=TIMEOUT)
        result = json.loads(done.stdout)
        self.assertEqual(result["ok"], ok, result)
        return result

    def open_from_history(self, app, category, button, folder):
        """Opens `folder` from the history popup of `button`, with `folder` put in `category` first."""
        app.invoke("add_history", {"category": category, "folder": str(folder)})
        app.driver.click(f"button[aria-label='{button}']")
        click_history_entry(app, folder)

    def test_browse_says_why_on_the_canvas_and_in_the_row(self):
        app = self.start(self.folder / "a-photo.jpg")
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == "a-photo.jpg", what="a-photo.jpg selected")
        wait_until(lambda: app.driver.execute(PAINTED), what="a-photo.jpg painted")
        app.driver.click("button[aria-label='Expand image list']")
        active_row = "return document.querySelector('.browse-image-row.active')?.textContent ?? ''"
        for name, reason in FAILURES.items():
            press(app, RIGHT)
            wait_until(lambda: app.driver.execute(ACTIVE_NAME) == name, what=f"{name} selected")
            # The note of the picture before stays until this one's is there.
            note = wait_until(lambda: (note := app.driver.execute(NOTE, ".canvas-area")) and note[0].endswith(name) and note,
                              what=f"the reason for {name}")
            self.assertEqual(note, [f"Cannot show {name}", reason])
            wait_until(lambda: reason in app.driver.execute(active_row), what=f"the row of {name} to say why")
            self.assertFalse(app.driver.execute(PAINTED))

        # A folder that cannot be read says so in the list and on the canvas.
        self.open_from_history(app, "single", "Recent folders", self.locked)
        wait_until(lambda: app.driver.text_of(".list-empty") == FOLDER_NOT_READABLE,
                   what="the list to say that the folder cannot be read")
        self.assertIn(FOLDER_NOT_READABLE, app.driver.execute("return document.querySelector('.canvas-area').innerText"))

    def test_the_full_screen_viewers_say_why(self):
        app = self.start()
        paths = [self.folder / "a-photo.jpg", *(self.folder / name for name in FAILURES)]
        open_single(app, records(paths))
        app.driver.switch_to_page("fullscreen-viewer")
        wait_until(lambda: app.driver.execute(VIEWER_PAINTED), what="a-photo.jpg in the viewer")
        for name, reason in FAILURES.items():
            press(app, RIGHT)
            # The picture shown before gives way to the reason.
            note = wait_until(lambda: (note := app.driver.execute(NOTE, ".fullscreen-viewer")) and note[0].endswith(name) and note,
                              what=f"the viewer's reason for {name}")
            self.assertEqual(note, [f"Cannot show {name}", reason])
            self.assertFalse(app.driver.execute(VIEWER_PAINTED))

        for group in board_groups(list(FAILURES)):
            app.driver.switch_to_page("main")
            open_multi(app, [{"id": name, "path": str(self.folder / name), "filename": name, "content_signature": ""}
                             for name in group])
            app.driver.switch_to_page("multi-fullscreen-viewer")
            for name in group:
                cell = f".multi-fullscreen-cell[aria-label='{name}']"
                note = wait_until(lambda: app.driver.execute(NOTE, cell), what=f"the cell's reason for {name}")
                self.assertEqual(note, [f"Cannot show {name}", FAILURES[name]])
                self.assertEqual(app.driver.execute(f"return getComputedStyle(document.querySelector(\"{cell} img\")).visibility"),
                                 "hidden")

    def fresh_copies(self, names):
        """Copies of the pictures `names`, by the same names in a folder of their own: files that nothing
        has decoded yet, as a person's first look meets them."""
        folder = pathlib.Path(tempfile.mkdtemp(prefix="fresh-", dir=self.root))
        for name in names:
            shutil.copyfile(self.folder / name, folder / name)
        return folder

    def test_folder_compare_and_the_board_say_why_and_the_answers_name_each_picture(self):
        app = self.start(tab="compare")
        photo = self.folder / "a-photo.jpg"
        # The picture it may not read fails a request before its view changes.
        shown = [name for name, reason in FAILURES.items() if reason != NOT_READABLE]

        # Free Compare first, on pictures nothing has decoded: a show of one picture, alone on the
        # board, then boards of the photograph and every picture shown.
        for name in ("g-text.png", "h-cut.png", "i-cut.jpg"):
            result = self.answer(app, "show", "--image", self.fresh_copies([name]) / name)
            self.assertEqual(result["warnings"], [f"Cannot show {name}: {FAILURES[name]}"])
            note = wait_until(lambda: app.driver.execute(NOTE, f".multi-tile[aria-label='{name}']"), what=f"the tile of {name}")
            self.assertEqual(note, [f"Cannot show {name}", FAILURES[name]])
        for group in board_groups(shown, beside=1):
            fresh = self.fresh_copies(group)
            result = self.answer(app, "board", "--images", photo, *(fresh / name for name in group), "--replace")
            self.assertEqual(result["warnings"], [f"Cannot show {name}: {FAILURES[name]}" for name in group])
            for name in group:
                note = wait_until(lambda: app.driver.execute(NOTE, f".multi-tile[aria-label='{name}']"), what=f"the tile of {name}")
                self.assertEqual(note, [f"Cannot show {name}", FAILURES[name]])
            self.assertIsNone(app.driver.execute(NOTE, ".multi-tile[aria-label='a-photo.jpg']"))

        for name in shown:
            reason = FAILURES[name]
            result = self.answer(app, "compare", "--a", self.fresh_copies([name]) / name, "--b", photo)
            self.assertEqual(result["warnings"], [f"Cannot show {name}: {reason}"])
            alert = wait_until(lambda: (text := app.driver.execute(PANE_ALERT, 0)) and name in text and text,
                               what=f"pane A to say why {name} fails")
            self.assertEqual(alert.split("\n"), [f"Cannot show {name}", reason])
            wait_until(lambda: app.driver.execute(PANE_PAINTED, 1), what="pane B to show a-photo.jpg")
            self.assertIsNone(app.driver.execute(PANE_ALERT, 1))
            self.assertFalse(app.driver.execute(PANE_PAINTED, 0))
            wait_until(lambda: app.driver.execute(SIMILARITY) == "Similarity failed", what=f"the comparison of {name} to fail")

        # A picture whose pane draws an intact copy the file holds: the comparison's decode finds its
        # damage, and the pane and the answer name it then.
        result = self.answer(app, "compare", "--a", self.drawn_small / "cut-page.tif", "--b", photo)
        self.assertEqual(result["warnings"], [f"Cannot show cut-page.tif: {DAMAGED}"])
        alert = wait_until(lambda: app.driver.execute(PANE_ALERT, 0), what="pane A to say why cut-page.tif fails")
        self.assertEqual(alert.split("\n"), ["Cannot show cut-page.tif", DAMAGED])
        wait_until(lambda: app.driver.execute(SIMILARITY) == "Similarity failed", what="the comparison of cut-page.tif to fail")

        # A pin of a damaged picture, at any size, is refused with the reason.
        for name in ("h-cut.png", "j-cut-large.png"):
            refused = self.answer(app, "pin", "--image", self.folder / name, ok=False)
            self.assertEqual((refused["error_code"], refused["message"]), ("pin_failed", f"{self.folder / name}: {DAMAGED}"))

        # Below a chain of folders whose paths outgrow the path limit, an image is found but cannot be
        # listed: the pane counts it.
        self.answer(app, "dir-compare", "--a-dir", self.deep, "--b-dir", self.folder)
        wait_until(lambda: app.driver.text_of(".pair-text") == f"A 1/1 / B 1/{len(FAILURES) + 1}", what="both folders")
        self.assertIsNone(app.driver.execute(UNLISTED))
        app.driver.click("button[aria-label='Current-folder mode. Click to include subfolders.']")
        self.assertEqual(wait_until(lambda: app.driver.execute(UNLISTED), what="pane A to count what it could not list"),
                         "Images not listed because their paths are too long: 1")
        self.assertEqual(app.driver.text_of(".pair-text"),
                         f"A 1/1 / B 1/{len(FAILURES) + 1}")

        # A folder that cannot be read says so on its pane.
        self.open_from_history(app, "compare_b", "B history", self.locked)
        alert = wait_until(lambda: app.driver.execute(PANE_ALERT, 1), what="pane B to say that its folder cannot be read")
        self.assertEqual(alert.split("\n"), ["locked", FOLDER_NOT_READABLE])
        self.assertTrue(app.driver.text_of(".pair-text").endswith("/ B 0/0"))

    def test_every_request_gives_one_reason_for_a_path_that_is_no_image(self):
        app = self.start()
        photo = self.folder / "a-photo.jpg"
        empty, folder, locked = self.refused / "zero.jpg", self.refused / "folder.jpg", self.folder / "c-locked.jpg"
        # lumvexa-cli refuses a path given whole that is no regular file itself; the application
        # answers the rest, and a name joined onto a folder.
        not_regular = "Image path is not a regular file."
        cases = {
            empty: [f"Unsupported image file: {empty}"] * 5,
            folder: [not_regular, f"Not a regular file: {folder}", not_regular, not_regular, not_regular],
            locked: [f"Image not readable: {locked}"] * 5,
        }
        for path, reasons in cases.items():
            requests = [("show", "--image", path), ("show", "--folder", path.parent, "--select", path.name),
                        ("board", "--images", photo, path, "--replace"), ("compare", "--a", photo, "--b", path),
                        ("pin", "--image", path)]
            for request, reason in zip(requests, reasons):
                with self.subTest(request=request):
                    self.assertEqual(self.answer(app, *request, ok=False)["message"], reason)
        self.assertEqual(list((app.cache_dir / "pin-sessions").glob("*.json")), [])


if __name__ == "__main__":
    main()
