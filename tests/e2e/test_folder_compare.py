"""Folder Compare in the real window with real photographs: folder B is a copy of folder A with two
images edited. Pairs step by the keys, an identical pair reads "Similarity 100.0%" and "RMS 0.000",
its difference view is black where the image is, and the pixel picker reads what ImageMagick reads
at the same pixel. A picture named as another format is compared as its content says. A recursive
scan past the limit announces the cut.

Folders are chosen in the desktop's folder chooser by typing their path. LUMVEXA_UPDATE_SCREENSHOTS=1
rewrites the reference screenshots."""

import json
import math
import os
import pathlib
import shutil
import subprocess
import tempfile

from app_steps import choose_folder, click_history_entry, folder_compare_state, run_cli
from harness import ENGLISH, AppTestCase, holds_for, main, wait_until
from photos import photo_folder, sources

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCREENSHOTS = ROOT / "ui/tests/fixtures/screenshots"
FIT_MARGIN = 20

# Colours of the pane canvas at relative positions of its middle area, in device pixels.
CANVAS_SAMPLES = """
const canvas = document.querySelectorAll('.pane-area canvas')[arguments[0]];
const context = canvas.getContext('2d');
const samples = [];
for (let i = 1; i < 8; i++) for (let j = 1; j < 8; j++) {
  const x = Math.floor(canvas.width * (0.3 + 0.4 * i / 8));
  const y = Math.floor(canvas.height * (0.3 + 0.4 * j / 8));
  samples.push(Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
}
return samples;
"""


def edited_copy(source, target):
    """Copies folder `source` to `target` and edits two of its photographs with ImageMagick."""
    shutil.copytree(source, target)
    subprocess.run(["convert", str(target / "b-night #1.jpg"), "-modulate", "70,40", str(target / "b-night #1.jpg")],
                   check=True)
    subprocess.run(["convert", str(target / "e-small.jpg"), "-fill", "red", "-draw", "rectangle 40,40 400,300",
                    str(target / "e-small.jpg")], check=True)


def magick_rgb(path, x, y):
    """The colour of pixel (x, y) as ImageMagick decodes the file."""
    text = subprocess.run(["convert", f"{path}[1x1+{x}+{y}]", "-format", "%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],"
                           "%[fx:int(255*b+.5)]", "info:"], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in text.split(","))


class FolderCompare(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.photos = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-compare-photos-"))
        photo_folder(cls.photos / "A")
        edited_copy(cls.photos / "A", cls.photos / "B")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.photos, ignore_errors=True)

    def open_compare(self, theme="light", history_a=()):
        """Starts on Folder Compare; `history_a` are side A's recent folders."""
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.addCleanup(shutil.rmtree, root, True)
        folder_compare_state(root, theme)
        (root / "home/.local/share/lumvexa/history.json").write_text(json.dumps({
            "single_folder_history": [], "compare_a_history": [{"folder": str(folder)} for folder in history_a],
            "compare_b_history": []}))
        app = self.start_app(env=ENGLISH, root=root)
        wait_until(lambda: "Click to choose folder A" in self.text(app), what="the Folder Compare tab")
        return app

    def text(self, app):
        return app.driver.execute("return document.body.innerText")

    def idle(self, app):
        """No folder load runs: the open-folder buttons are enabled again."""
        return app.driver.execute("return !document.querySelector(`button[aria-label='Choose folder A']`).disabled")

    def pair_text(self, app):
        return app.driver.execute("return document.querySelector('.pair-text').textContent")

    def similarity(self, app):
        return app.driver.execute("return document.querySelector('.similarity').textContent.trim()")

    def wait_similarity(self, app, expected):
        wait_until(lambda: self.similarity(app) == expected, what=expected)

    def wait_figure(self, app):
        return wait_until(lambda: (lambda text: text if "%" in text else None)(self.similarity(app)),
                          what="a similarity figure")

    def press(self, app, key):
        app.driver.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})

    def set_mode(self, app, mode):
        app.driver.execute("const select = document.querySelectorAll('.compare-toolbar select')[0];"
                           "select.value = arguments[0]; select.dispatchEvent(new Event('change', { bubbles: true }));", mode)

    def open_both(self, app):
        choose_folder(app, "A", self.photos / "A")
        wait_until(lambda: self.pair_text(app) == "A 1/7 / B 0/0", what="folder A")
        choose_folder(app, "B", self.photos / "B")
        wait_until(lambda: self.pair_text(app) == "A 1/7 / B 1/7", what="folder B")

    def test_pairs_figures_difference_and_picker(self):
        app = self.open_compare()
        self.open_both(app)
        self.assertIn("A / a-harbour.jpg", self.text(app))

        # The first pair is one photograph twice.
        self.wait_similarity(app, "Similarity 100.0% / RMS 0.000")

        # Keys step pairs; an edited pair reads less.
        self.press(app, "\ue014")  # ArrowRight
        wait_until(lambda: self.pair_text(app) == "A 2/7 / B 2/7", what="the second pair")
        edited = self.wait_figure(app)
        self.assertNotEqual(edited, "Similarity 100.0% / RMS 0.000")
        self.press(app, " ")
        wait_until(lambda: self.pair_text(app) == "A 3/7 / B 3/7", what="the third pair")
        self.wait_similarity(app, "Similarity 100.0% / RMS 0.000")
        self.press(app, "\ue012")  # ArrowLeft
        wait_until(lambda: self.pair_text(app) == "A 2/7 / B 2/7", what="back to the second pair")
        self.assertEqual(self.wait_figure(app), edited)
        self.press(app, "\ue012")
        self.wait_similarity(app, "Similarity 100.0% / RMS 0.000")

        # The difference of identical images is black wherever the image is.
        self.set_mode(app, "difference")
        self.wait_similarity(app, "Similarity 100.0% / RMS 0.000")
        # Black, up to the rounding of the web view's blending, once both pictures of the pair are in.
        wait_until(lambda: all(max(sample) <= 2 for sample in app.driver.execute(CANVAS_SAMPLES, 1)), timeout=10,
                   what="a black difference")
        self.set_mode(app, "side-by-side")

        # The readout reads both images where the pointer is; ImageMagick agrees.
        self.check_picker(app, self.photos / "A/a-harbour.jpg", self.photos / "B/a-harbour.jpg", (4000, 3000))

    def check_picker(self, app, path_a, path_b, natural):
        box = app.driver.execute("const r = document.querySelector('.pane-area').getBoundingClientRect();"
                                 "return [r.left, r.top, r.width, r.height];")
        left, top, width, height = box
        scale = min((width - FIT_MARGIN) / natural[0], (height - FIT_MARGIN) / natural[1])
        shown = (natural[0] * scale, natural[1] * scale)
        origin = ((width - shown[0]) / 2, (height - shown[1]) / 2)
        for fraction in ((0.31, 0.42), (0.77, 0.61)):
            x = round(origin[0] + shown[0] * fraction[0])
            y = round(origin[1] + shown[1] * fraction[1])
            pixel = tuple(min(natural[i] - 1, math.floor((p - origin[i]) / shown[i] * natural[i]))
                          for i, p in enumerate((x, y)))
            app.driver.command("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "actions": [
                {"type": "pointerMove", "origin": "viewport", "x": int(left + x), "y": int(top + y), "duration": 0}]}]})
            expected_a = "RGB({},{},{})".format(*magick_rgb(path_a, *pixel))
            expected_b = "RGB({},{},{})".format(*magick_rgb(path_b, *pixel))
            readout = wait_until(lambda: (lambda text: text if "RGB(" in text else None)(
                app.driver.execute("return document.querySelector('.rgb-readout').textContent")), what="a readout")
            self.assertEqual(readout.replace("|", " | ").split(), ["A", expected_a, "|", "B", expected_b], pixel)

    def test_pictures_named_as_another_format_are_compared_by_their_content(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-compare-misnamed-"))
        self.addCleanup(shutil.rmtree, folder, True)
        # Each picture written afresh in the format its name says, and copied under another name.
        misnamed = [("png.png", "png.jpg"), ("jpeg.jpg", "jpeg.png"), ("webp.webp", "webp.gif"), ("png.png", "png.tif")]
        for named, copy in misnamed:
            subprocess.run(["vips", "thumbnail", str(sources(large=False)[1]), str(folder / named), "640"], check=True)
            shutil.copyfile(folder / named, folder / copy)
        app = self.open_compare()
        for named, copy in misnamed:
            with self.subTest(copy):
                request = ("--json", "compare", "--a", folder / copy, "--b", folder / named)
                answer = json.loads(run_cli(app, *request).stdout)
                self.assertEqual((answer["ok"], answer["warnings"]), (True, []))
                shown = f"{folder.name} / {copy}"
                wait_until(lambda: shown in self.text(app) and self.similarity(app) == "Similarity 100.0% / RMS 0.000",
                           what=f"{copy} compared with {named}")

    def test_one_click_on_an_empty_pane_opens_one_chooser(self):
        app = self.open_compare()
        app.invoke("add_history", {"category": "compare_a", "folder": str(self.photos / "A")})
        main_window = app.main_window_id()
        choosers = lambda: [w for w in app.window_ids(only_visible=True) if w != main_window]
        self.click_at(app, ".pane-area")
        chooser = wait_until(lambda: (lambda found: found[0] if found else None)(choosers()), what="the chooser")
        # A second chooser would open right after the first.
        holds_for(3, lambda: choosers() == [chooser], "a single chooser")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(chooser)], check=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+o"], check=True)
        wait_until(lambda: self.pair_text(app) == "A 1/7 / B 0/0", what="folder A")
        holds_for(2, lambda: choosers() == [], "no chooser left open")

    def test_keys_step_pairs_after_a_choice_in_a_select_and_after_a_pane_click(self):
        app = self.open_compare()
        self.open_both(app)
        mode, page = "document.querySelectorAll('.compare-toolbar select')[0]", \
            "document.querySelectorAll('.compare-toolbar select')[1]"
        # A choice by the keyboard in the focused select.
        app.driver.execute(f"{mode}.focus()")
        self.press(app, "\ue015")  # ArrowDown
        wait_until(lambda: app.driver.execute(f"return {mode}.value") == "difference", what="the difference mode")
        self.press(app, "\ue014")  # ArrowRight
        wait_until(lambda: self.pair_text(app) == "A 2/7 / B 2/7", what="the second pair")
        self.assertEqual(app.driver.execute(f"return {mode}.value"), "difference")

        # A click in a pane takes the keyboard from a focused select.
        app.driver.execute(f"{page}.focus()")
        self.click_at(app, ".pane-area")
        self.press(app, " ")
        wait_until(lambda: self.pair_text(app) == "A 3/7 / B 3/7", what="the third pair")
        self.assertEqual(app.driver.execute(f"return {page}.value"), "sync")

    def click_at(self, app, selector):
        """A click of the left button in the middle of the first element that `selector` names."""
        x, y = app.driver.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                  "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];",
                                  selector)
        app.driver.command("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "actions": [
            {"type": "pointerMove", "origin": "viewport", "x": x, "y": y, "duration": 0},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})

    def test_a_recent_folder_that_is_gone_says_so(self):
        gone = self.photos / "moved away"
        app = self.open_compare(history_a=[gone])
        app.driver.execute("document.querySelector(`button[aria-label='A history']`).click()")
        click_history_entry(app, gone)
        note = "return document.querySelector('.history-wrapper-a')?.closest('.compare-pane')?.querySelector('[role=alert]')?.innerText"
        said = wait_until(lambda: app.driver.execute(note), what="pane A to say why it is empty")
        self.assertEqual(said.split(), "moved away This folder no longer exists.".split())
        self.assertEqual(self.pair_text(app), "A 0/0 / B 0/0")

    def test_recursive_scan_past_the_limit_shows_its_toast(self):
        tree = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-compare-tree-"))
        self.addCleanup(shutil.rmtree, tree, True)
        for part in range(3):
            folder = tree / f"part {part}"
            folder.mkdir()
            for index in range(1734):
                (folder / f"{index:04}.png").write_bytes(b"x")
        app = self.open_compare()
        choose_folder(app, "A", tree)
        # Only subfolders: nothing in scope "current".
        wait_until(lambda: self.idle(app) and "tree" in self.text(app), what="the empty top")
        self.assertEqual(self.pair_text(app), "A 0/0 / B 0/0")
        app.driver.watch_status_texts()
        app.driver.execute("document.querySelector(`button[aria-label^='Current-folder mode']`).click()")
        wait_until(lambda: "Loaded 5000 images. 5202 images were found." in app.driver.status_texts(), what="the toast")
        # The toast may come before the list is drawn.
        wait_until(lambda: self.pair_text(app) == "A 1/5000 / B 0/0", what="the first of the 5000 images")

    def test_reference_screenshots(self):
        """Rewrites the reference pictures of the three compare modes when asked to."""
        if os.environ.get("LUMVEXA_UPDATE_SCREENSHOTS") != "1":
            self.skipTest("LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the reference screenshots")
        for theme in ("light", "dark"):
            app = self.open_compare(theme)
            self.open_both(app)
            self.press(app, "\ue014")
            self.wait_figure(app)
            for mode in ("side-by-side", "difference", "overlay"):
                self.set_mode(app, mode)
                self.wait_figure(app)
                (SCREENSHOTS / f"compare-{mode}-{theme}.png").write_bytes(app.driver.settled_screenshot_png())
            app.stop()


if __name__ == "__main__":
    main()
