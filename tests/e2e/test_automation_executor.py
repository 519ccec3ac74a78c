"""Every command of the real lumvexa-cli against the running application with folders of real
photographs: the tool prints the result the page answered, and the window shows what was asked.
Failures exit non-zero with their messages: a path gone by the time the request runs among them.
A view reaches the images its request adds, and options that are not acted on are named."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile

from app_steps import with_terms_accepted
from harness import APP, CLI, ENGLISH, TIMEOUT, AppTestCase, main, wait_until, xprop
from photos import photo_folder
from test_free_compare import tiles
from test_interface_shell import visible_text

# What the window shows: the active tab, Browse's selected image, Folder Compare's pair and mode,
# the board's tiles and whether it pans in sync.
SHOWN = r"""
const tabs = [...document.querySelectorAll('[role=tab]')];
const active = ['single', 'compare', 'multi'][tabs.findIndex((tab) => tab.getAttribute('aria-selected') === 'true')];
return {
  tab: active,
  browse: document.querySelector('.browse-image-row.active .name')?.textContent ?? null,
  pair: document.querySelector('.pair-text')?.textContent ?? null,
  mode: document.querySelector('.compare-toolbar select')?.value ?? null,
  tiles: [...document.querySelectorAll('.multi-tile .title')].map((title) => title.textContent),
};"""


BADGES = "return [...document.querySelectorAll('.multi-tile .scale-badge')].map((badge) => badge.textContent);"

ZOOM = "--zoom is not applied; the image is shown at the requested view."
SNAPSHOT = "--snapshot is not applied; no picture is written."


class AutomationExecutor(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-executor-"))
        with_terms_accepted(cls.root)
        cls.a = photo_folder(cls.root / "A 相册", large=False)
        cls.b = photo_folder(cls.root / "B", large=False)
        cls.c = photo_folder(cls.root / "C", large=False)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        # Each test starts from the same settings, whatever the one before left.
        with_terms_accepted(self.root)
        self.app = self.start_app(env=ENGLISH, root=self.root)
        self.env = {**self.app.environment(), "LUMVEXA_APP_BIN": APP}

    def cli(self, *args, status=0):
        """Runs the tool with --json; answers its printed result."""
        done = subprocess.run([CLI, "--json", *map(str, args)], env=self.env, capture_output=True, text=True,
                              timeout=TIMEOUT)
        self.assertEqual(done.returncode, status, (args, done.stdout, done.stderr))
        return json.loads(done.stdout)

    def badges_once_drawn(self, count):
        """The tiles' zoom badges once `count` tiles have drawn their images."""
        def drawn():
            shown = tiles(self.app)
            badges = self.app.driver.execute(BADGES)
            ready = len(shown) == count and all(tile["drawn"] and not tile["overlay"] for tile in shown)
            return ready and len(badges) == count and badges
        return wait_until(drawn, what=f"{count} tiles drawn")

    def shown(self, **expected):
        """Waits until the window shows every value in `expected`."""
        seen = {}

        def matches():
            seen.update(self.app.driver.execute(SHOWN))
            return all(seen[key] == value for key, value in expected.items()) and seen
        try:
            return wait_until(matches, timeout=10, what=f"the window to show {expected}")
        except TimeoutError:
            self.fail(f"the window shows {seen}, not {expected}")

    def pin_and_hand_off(self, args, message, metrics=None):
        """Pins through the tool: a new pin window shows and the main window steps aside."""
        before = self.shown_windows()
        result = self.cli("pin", *args)
        self.assertEqual((result["workspace"], result["message"]), ("pin", message))
        if metrics is not None:
            self.assertEqual(result["metrics"], metrics)
        wait_until(lambda: (lambda main, others: not main and others > before[1])(*self.shown_windows()),
                   timeout=10, what="a new pin window instead of the main window")
        return result

    def shown_windows(self):
        """Whether the main window shows, and how many other windows of the application show."""
        names = [xprop(window, "WM_NAME") for window in self.app.window_ids(only_visible=True)]
        main_windows = sum(name.endswith('"Lumvexa"') for name in names)
        return main_windows > 0, len(names) - main_windows

    def test_every_command_and_its_failures(self):
        a, b = self.a, self.b
        # Failures first, while every workspace is empty.
        notes = a[0].parent / "notes.txt"
        notes.write_text("not an image")
        result = self.cli("snapshot", "--workspace", "browse", status=1)
        self.assertEqual((result["ok"], result["error_code"], result["message"]),
                         (False, "frontend_error", "Browse has no image to snapshot"))
        self.assertEqual(result["metrics"], {"active_tab": "single"})

        result = self.cli("compare", "--a", notes, "--b", a[0], status=1)
        self.assertEqual((result["error_code"], result["message"]), ("frontend_error", f"Unsupported image file: {notes}"))
        self.assertEqual(result["metrics"], {"active_tab": "single"})

        result = self.cli("pin", "--current", "--source", "free-compare", status=1)
        self.assertEqual((result["workspace"], result["message"], result["metrics"]),
                         ("pin", "Free Compare has no image to pin", {"active_tab": "multi"}))

        result = self.cli("show", "--image", a[1], "--view", "actual")
        self.assertEqual((result["ok"], result["workspace"], result["message"]),
                         (True, "free-compare", "Opened Lumvexa Free Compare."))
        self.assertEqual(result["metrics"], {"active_tab": "multi", "image": str(a[1]), "images_count": 1})
        self.shown(tab="multi", tiles=[a[1].name])

        result = self.cli("show", "--folder", a[0].parent, "--select", a[2].name)
        self.assertEqual((result["workspace"], result["message"]), ("browse", "Opened Lumvexa Browse."))
        self.assertEqual(result["metrics"], {"active_tab": "single", "folder": str(a[0].parent), "image": None})
        self.shown(tab="single", browse=a[2].name)
        self.pin_and_hand_off(["--current"], "Pinned the current Lumvexa view.", {"source": "browse"})

        for mode in ("side-by-side", "difference", "overlay"):
            result = self.cli("compare", "--a", a[1], "--b", b[2], "--mode", mode)
            self.assertEqual((result["workspace"], result["message"]), ("compare", "Opened Lumvexa Folder Compare pair."))
            self.assertEqual(result["metrics"],
                             {"a_path": str(a[1]), "active_tab": "compare", "b_path": str(b[2]), "mode": mode})
            self.shown(tab="compare", mode=mode, pair="A 2/3 / B 3/3")
        for source in ("compare-a", "compare-b", "compare-result"):
            self.pin_and_hand_off(["--current", "--source", source], "Pinned current Lumvexa compare view.",
                                  {"source": source})

        result = self.cli("board", "--images", a[0], b[0], "--replace", "--view", "center")
        self.assertEqual((result["workspace"], result["message"]), ("free-compare", "Opened Lumvexa Free Compare."))
        self.assertEqual(result["metrics"], {"active_tab": "multi", "folder": None, "images_count": 2})
        self.shown(tab="multi", tiles=[a[0].name, b[0].name])
        result = self.cli("board", "--folder", b[0].parent, "--append", "--sync-pan", "on")
        self.assertEqual(result["metrics"], {"active_tab": "multi", "folder": str(b[0].parent), "images_count": 3})
        self.shown(tiles=[a[0].name, b[0].name, *(path.name for path in b)])
        result = self.pin_and_hand_off(["--current", "--source", "free-compare"],
                                       "Pinned current Lumvexa Free Compare image.")
        self.assertEqual((result["metrics"]["source"], result["metrics"]["image"]), ("free-compare", str(a[0])))

        result = self.cli("dir-compare", "--a-dir", a[0].parent, "--b-dir", b[0].parent, "--mode", "overlay")
        self.assertEqual((result["workspace"], result["message"]), ("compare", "Opened Lumvexa Folder Compare directories."))
        self.assertEqual(result["metrics"], {"active_tab": "compare", "folder_a": str(a[0].parent),
                                             "folder_b": str(b[0].parent), "images_a_count": 3,
                                             "images_b_count": 3, "mode": "overlay"})
        self.shown(tab="compare", mode="overlay", pair="A 1/3 / B 1/3")
        # Every pairing and start is taken; the view opens both folders at their first images.
        for pairing, start in (("same-name", "largest-diff"), ("normalized-name", "first-missing"),
                               ("sequence", "first-size-mismatch")):
            result = self.cli("dir-compare", "--a-dir", b[0].parent, "--b-dir", self.c[0].parent,
                              "--pairing", pairing, "--start", start, "--mode", "difference")
            self.assertEqual((result["metrics"]["images_a_count"], result["metrics"]["mode"]), (3, "difference"))
            self.shown(tab="compare", mode="difference", pair="A 1/3 / B 1/3")

        for workspace in ("browse", "compare", "free-compare"):
            output = self.root / f"{workspace}.png"
            result = self.cli("snapshot", "--workspace", workspace, "--output", output)
            self.assertEqual((result["workspace"], result["message"], result["warnings"]),
                             (workspace, "Accepted Lumvexa snapshot request.",
                              ["Snapshot visual export is not implemented yet."]))
            self.assertEqual(result["artifacts"], [])

        # Pins of a file and of the clipboard open natively; clipboard-watch is answered natively too.
        result = self.cli("pin", "--image", a[0])
        self.assertEqual((result["workspace"], result["message"], list(result["metrics"])),
                         ("pin", "Pinned image in Lumvexa.", ["pin_id"]))
        self.copy_to_clipboard(b[2])
        result = self.cli("pin", "--clipboard")
        self.assertEqual((result["workspace"], result["message"]), ("pin", "Pinned image in Lumvexa."))
        result = self.cli("clipboard-watch", "--pause")
        self.assertEqual((result["workspace"], result["message"]), (None, "Updated Lumvexa clipboard auto pin."))
        self.assertTrue(result["metrics"]["paused"], result["metrics"])

    def test_a_pin_of_browse_right_after_a_switch_to_another_workspace(self):
        a, b = self.a, self.b
        # Each request answered once done, the next sent at once: Browse is still drawing its
        # picture, hidden behind the board, when the pin asks for it.
        self.cli("show", "--folder", a[0].parent)
        self.cli("board", "--images", a[1], b[0], "--replace")
        self.pin_and_hand_off(["--current", "--source", "browse"], "Pinned the current Lumvexa view.", {"source": "browse"})
        # The same with the main window hidden by the pins before: its page draws nothing meanwhile.
        self.pin_and_hand_off(["--current", "--source", "free-compare"], "Pinned current Lumvexa Free Compare image.")
        self.pin_and_hand_off(["--current", "--source", "browse"], "Pinned the current Lumvexa view.", {"source": "browse"})

    def test_views_reach_new_images_and_unused_options_are_named(self):
        a, b = self.a, self.b
        # JPEG photographs only: their fit scale in a tile is not 100 %.
        result = self.cli("show", "--image", a[0], "--view", "actual", "--zoom", "2")
        self.assertEqual((result["ok"], result["warnings"]), (True, [ZOOM]))
        wait_until(lambda: self.badges_once_drawn(1) == ["100%"], what="the image at 100 %")
        result = self.cli("board", "--images", a[0], a[1], b[0], "--replace", "--view", "actual", "--snapshot")
        self.assertEqual((result["ok"], result["warnings"]), (True, [SNAPSHOT]))
        wait_until(lambda: self.badges_once_drawn(3) == ["100%"] * 3, what="every tile at 100 %")

        for args, warnings in (
            ((), []),
            (("--fit", "--metrics", "--board", "--snapshot"),
             ["--metrics is not applied; no similarity figures are reported.",
              "--board is not applied; the pair opens in Folder Compare.", SNAPSHOT]),
        ):
            result = self.cli("compare", "--a", a[0], "--b", b[0], *args)
            self.assertEqual((result["ok"], result["warnings"]), (True, warnings), args)
        for args, warnings in (
            (("--pairing", "sequence", "--start", "first"), []),
            (("--pairing", "same-name", "--start", "largest-diff", "--summary", "--snapshot", "--limit", "5"),
             [SNAPSHOT, "--pairing is not applied; the images are paired in sequence.",
              "--start is not applied; both folders open at their first images.",
              "--summary is not applied; no summary is reported.", "--limit is not applied; no image count limit is set."]),
        ):
            result = self.cli("dir-compare", "--a-dir", a[0].parent, "--b-dir", b[0].parent, *args)
            self.assertEqual((result["ok"], result["warnings"]), (True, warnings), args)
        result = self.cli("show", "--folder", a[0].parent, "--zoom", "0.5")
        self.assertEqual(result["warnings"], [ZOOM])

    def test_boards_answer_what_happened(self):
        a, b, c = self.a, self.b, self.c
        self.cli("board", "--images", a[0], "--replace")
        self.shown(tab="multi", tiles=[a[0].name])

        # Nine appended to a board of one: eight are added, the ninth is named, and the board-wide
        # view reaches the tile that was there too.
        nine = [*a, *b, *c]
        result = self.cli("board", "--images", *nine, "--append", "--view", "actual")
        self.assertEqual((result["metrics"]["images_count"], result["warnings"]),
                         (8, [f"Not added, the board holds at most 9 images: {nine[-1]}"]))
        self.shown(tiles=[a[0].name, *(path.name for path in nine[:-1])])
        wait_until(lambda: self.badges_once_drawn(9) == ["100%"] * 9, what="every tile at 100 %")

    def test_each_option_is_honoured_or_named(self):
        a = self.a
        result = self.cli("show", "--folder", a[0].parent, "--select", a[1].name, "--view", "actual")
        self.assertEqual((result["ok"], result["warnings"]), (True, []))
        self.shown(tab="single", browse=a[1].name)
        wait_until(lambda: self.app.driver.execute("return document.querySelector('.scale')?.textContent.trim()") == "100%",
                   what="the picture at 100 %")

        for args, warning in (
            (("show", "--image", a[0], "--select", a[1].name), "--select is not applied; it picks an image of --folder only."),
            (("board", "--images", a[0], "--limit", "3", "--replace"), "--limit is not applied; no image count limit is set."),
            (("pin", "--image", a[0], "--source", "compare-a"), "--source is not applied; it picks the view of --current only."),
        ):
            result = self.cli(*args)
            self.assertEqual((result["ok"], result["warnings"]), (True, [warning]), args)


class GonePaths(AppTestCase):
    """Requests whose paths the tool found but which are gone, or never were images of their folder,
    when the application runs them: the legal terms hold the requests in the queue meanwhile."""

    def test_a_request_for_a_path_that_is_gone_fails_naming_it(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-gone-"))
        self.addCleanup(shutil.rmtree, root, True)
        photos = photo_folder(root / "photos", large=False)
        folders = {name: root / name for name in ("gone", "now-a-file", "gone-a", "kept-b", "locked", "gone-board")}
        for folder in folders.values():
            folder.mkdir()
        image = root / "gone.jpg"
        shutil.copyfile(photos[0], image)
        app = self.start_app(env=ENGLISH, root=str(root / "app"))
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP}
        wait_until(lambda: "Before using Lumvexa" in visible_text(app), what="the consent dialog")

        cases = [
            (("show", "--folder", folders["gone"]), f"Folder not found: {folders['gone']}"),
            (("show", "--folder", folders["now-a-file"], "--select", "a.jpg"), f"Not a folder: {folders['now-a-file']}"),
            (("show", "--image", image), f"Image not found: {image}"),
            (("show", "--folder", photos[0].parent, "--select", "missing.jpg"), f"Image not found: {photos[0].parent / 'missing.jpg'}"),
            (("dir-compare", "--a-dir", folders["gone-a"], "--b-dir", folders["kept-b"]), f"Folder not found: {folders['gone-a']}"),
        ]
        # Permissions do not bind the superuser.
        if os.geteuid() != 0:
            cases.append((("dir-compare", "--a-dir", folders["kept-b"], "--b-dir", folders["locked"]),
                          f"Folder not readable: {folders['locked']}"))
        # The board holds one image; requests naming paths that are gone fail whole and leave it so.
        cases += [
            (("board", "--images", photos[1], "--replace"), None),
            (("board", "--images", photos[2], image, "--replace"), f"Image not found: {image}"),
            (("board", "--folder", folders["gone-board"], "--replace"), f"Folder not found: {folders['gone-board']}"),
        ]
        requests = app.cache_dir / "automation-requests"
        waiting = []
        for args, _ in cases:
            waiting.append(subprocess.Popen([CLI, "--json", *map(str, args)], env=env, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, text=True))
            # Each tool has checked its paths once its request file is written.
            wait_until(lambda: len(list(requests.glob("*.json"))) >= len(waiting), what="the request file")
        for process in waiting:
            self.addCleanup(process.kill)

        folders["gone"].rmdir()
        folders["now-a-file"].rmdir()
        folders["now-a-file"].write_text("not a folder")
        image.unlink()
        folders["gone-a"].rmdir()
        folders["gone-board"].rmdir()
        folders["locked"].chmod(0)
        self.addCleanup(folders["locked"].chmod, 0o755)
        app.driver.click("input[type=checkbox]")
        app.driver.click("[role=dialog] button.primary")

        for process, (args, message) in zip(waiting, cases):
            stdout, stderr = process.communicate(timeout=TIMEOUT)
            self.assertEqual(process.returncode, 0 if message is None else 1, (args, stdout, stderr))
            result = json.loads(stdout)
            if message is not None:
                self.assertEqual((result["ok"], result["error_code"], result["message"]), (False, "frontend_error", message), args)
        self.assertEqual(app.driver.execute(SHOWN)["tiles"], [photos[1].name])


if __name__ == "__main__":
    main()
