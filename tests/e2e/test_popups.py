"""Popups stay inside the window: at 800 × 600, in English and in Chinese, the similarity
information of Folder Compare and the file information of a bottom-row Free Compare tile; at 800
and 900 px wide, where Browse's toolbar wraps, its playback popover with every button in reach.
LUMVEXA_UPDATE_SCREENSHOTS=1 also writes their pictures under ui/tests/fixtures/screenshots."""

import json
import pathlib
import shutil
import subprocess
import tempfile

from app_steps import with_terms_accepted
from harness import CLI, ENGLISH, UPDATE_SCREENSHOTS, AppTestCase, main, wait_until
from photos import photo_folder
from test_free_compare import painted
from test_interface_shell import SCREENSHOTS

# The popup's box and the window's size, or null while no popup shows.
BOX = r"""
const popup = document.querySelector(arguments[0]);
if (!popup) return null;
const { left, top, right, bottom } = popup.getBoundingClientRect();
return { left, top, right, bottom, width: innerWidth, height: innerHeight, text: popup.innerText };"""

# Whether the button of that selector and text is where a click at its middle reaches it.
REACH_BUTTON = r"""
const button = [...document.querySelectorAll(arguments[0])].find((b) => b.textContent.trim() === arguments[1]);
if (!button || button.disabled) return false;
const r = button.getBoundingClientRect();
const x = r.left + r.width / 2, y = r.top + r.height / 2;
return x >= 0 && y >= 0 && x <= innerWidth && y <= innerHeight && button.contains(document.elementFromPoint(x, y));"""

HOVER = r"""
const target = document.querySelector(arguments[0]);
for (const kind of ['pointerenter', 'mouseenter']) target.dispatchEvent(new PointerEvent(kind, { bubbles: false }));"""


class Popups(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.photos = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-popup-photos-"))
        cls.a = photo_folder(cls.photos / "A", large=False)
        shutil.copytree(cls.photos / "A", cls.photos / "B")
        subprocess.run(["convert", str(cls.photos / "B" / cls.a[0].name), "-fill", "red", "-draw",
                        "rectangle 10,10 200,150", str(cls.photos / "B" / cls.a[0].name)], check=True)
        cls.board = [photo for name in "CDE" for photo in photo_folder(cls.photos / name, large=False)]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.photos, ignore_errors=True)

    def set_size(self, app, width, height):
        self.assertEqual(app.invoke("window:set-size", {"width": width, "height": height}), ("ok", None))
        wait_until(lambda: app.driver.execute("return [innerWidth, innerHeight]") == [width, height],
                   what=f"{width} × {height}")

    def start(self, language, tab, *paths):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-popups-"))
        self.addCleanup(shutil.rmtree, root, True)
        with_terms_accepted(root)
        state = root / "home/.local/share/lumvexa/state.json"
        state.write_text(json.dumps({**json.loads(state.read_text()), "language_mode": language, "last_tab": tab}))
        app = self.start_app(*map(str, paths), env=ENGLISH, root=root)
        self.set_size(app, 800, 600)
        return app

    def popup_inside(self, app, target, popup, name):
        """Hovers `target` until `popup` shows with its text; asserts that it lies inside the window."""
        def shown():
            app.driver.execute(HOVER, target)
            box = app.driver.execute(BOX, popup)
            return box if box and box["text"].strip() else None
        box = wait_until(shown, what=f"the popup {popup}")
        self.assertGreaterEqual(min(box["left"], box["top"]), 0, box)
        self.assertLessEqual(box["right"], box["width"], box)
        self.assertLessEqual(box["bottom"], box["height"], box)
        if UPDATE_SCREENSHOTS:
            (SCREENSHOTS / name).write_bytes(app.driver.settled_screenshot_png())
        return box

    def test_the_similarity_popup_stays_inside_the_window(self):
        for language in ("en", "zh-Hans"):
            app = self.start(language, "compare")
            done = subprocess.run([CLI, "dir-compare", "--a-dir", str(self.photos / "A"), "--b-dir", str(self.photos / "B")],
                                  env={**app.environment(), "LUMVEXA_APP_BIN": str(app.program)}, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stdout)
            wait_until(lambda: "%" in app.driver.execute("return document.querySelector('.similarity').textContent"),
                       what="the similarity figure")
            box = self.popup_inside(app, ".similarity", ".compare-info-popup", f"popup-similarity-{language}.png")
            self.assertIn("RMS", box["text"])
            app.stop()

    def test_a_bottom_row_tile_popup_stays_inside_the_window(self):
        for language in ("en", "zh-Hans"):
            app = self.start(language, "multi", *self.board)
            painted(app, 9)
            box = self.popup_inside(app, ".multi-tile:last-child .title-wrap", ".file-info-popup", f"popup-tile-{language}.png")
            self.assertIn(str(self.board[-1]), box["text"])
            app.stop()

    def test_the_playback_popover_stays_inside_a_narrow_window(self):
        app = self.start("en", "single", self.a[0])
        wait_until(lambda: app.driver.execute("return document.querySelector('.browse-toolbar .page')?.textContent")
                   == f"1/{len(self.a)}", what="Browse at the first photograph")
        for width in (800, 900):
            with self.subTest(width=width):
                self.set_size(app, width, 600)
                app.driver.execute("document.querySelector('.playback-wrapper button').click()")
                box = wait_until(lambda: app.driver.execute(BOX, ".playback-wrapper .popover"), what="the popover")
                self.assertGreaterEqual(min(box["left"], box["top"]), 0, box)
                self.assertLessEqual(box["right"], box["width"], box)
                app.driver.execute("document.querySelectorAll('.playback-mode')[2].click()")  # Loop
                for seconds in ("1s", "2s"):
                    wait_until(lambda: app.driver.execute(REACH_BUTTON, ".playback-interval", seconds), what=f"{seconds} in reach")
                app.driver.execute("document.querySelectorAll('.playback-mode')[0].click()")  # Manual again
                app.driver.execute("document.querySelector('.browse-toolbar .page').click()")
                wait_until(lambda: app.driver.execute(BOX, ".playback-wrapper .popover") is None, what="the popover to close")


if __name__ == "__main__":
    main()
