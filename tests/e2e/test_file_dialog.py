"""The pickers' file chooser: a page call opens the desktop's chooser over its window and gets the
chosen paths, or null when the user cancels. A chooser is titled by its purpose and opens beside the
path chosen last, else in the pictures folder."""

import json
import pathlib
import shutil
import subprocess
import tempfile

from harness import ENGLISH, AppTestCase, main, wait_until, write_png, xprop


OPEN = """
window.__dialogAnswer = undefined;
window.lumvexaHost.invoke('dialog:open', arguments[0]).then(
  (value) => { window.__dialogAnswer = { value }; },
  (error) => { window.__dialogAnswer = { error: String(error) }; });
"""


class FileDialog(AppTestCase):
    def answer(self, app):
        return wait_until(lambda: app.driver.execute("return window.__dialogAnswer"), what="the chooser's answer")

    def chooser_window(self, app, main_window):
        def find():
            others = [w for w in app.window_ids(only_visible=True) if w != main_window]
            return others[-1] if others else None
        return wait_until(find, what="the chooser window")

    def accept_chooser(self, app, main_window):
        """Presses Return in the chooser that opens until it closes (its folder view loads
        asynchronously, and the key finds nothing to accept before); answers the chooser's title."""
        chooser = self.chooser_window(app, main_window)
        title = xprop(chooser, "WM_NAME")

        def closed():
            if chooser not in app.window_ids(only_visible=True):
                return True
            subprocess.run(["xdotool", "windowfocus", "--sync", str(chooser)], check=False)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=False)
            return False
        wait_until(closed, interval=1, what="the chooser to accept")
        return title

    def test_choosers_are_titled_by_purpose_and_open_where_the_user_was(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-dialog-"))
        self.addCleanup(shutil.rmtree, root, True)
        home = root / "home"
        (home / "Bilder").mkdir(parents=True)
        (home / ".config").mkdir()
        (home / ".config/user-dirs.dirs").write_text('XDG_PICTURES_DIR="$HOME/Bilder"\n')
        state = home / ".local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({"language_mode": "en", "accepted_legal_revision": "2026-07-01"}))
        image = root / "trip/beach.png"
        image.parent.mkdir()
        write_png(image)
        app = self.start_app(root=str(root), env=ENGLISH)
        main_window = app.main_window_id()

        # Nothing chosen yet and no path given: the pictures folder, whose Return answers it.
        app.driver.execute(OPEN, {"directory": True})
        self.accept_chooser(app, main_window)
        self.assertEqual(self.answer(app), {"value": str(home / "Bilder")})

        app.driver.execute(OPEN, {"defaultPath": str(image)})
        self.accept_chooser(app, main_window)
        self.assertEqual(self.answer(app), {"value": str(image)})

        # Browse's image picker is titled by its purpose and has the image chosen last selected.
        app.driver.execute("document.querySelector('button[aria-label=\"Open image file\"]').click()")
        title = self.accept_chooser(app, main_window)
        self.assertTrue(title.endswith('"Open image file"'), title)
        wait_until(lambda: app.driver.execute(
            "return document.querySelector('.browse-image-row.active .name')?.textContent") == image.name,
            what="the chosen image in Browse")

    def test_cancelling_answers_null(self):
        app = self.start_app()
        main_window = app.main_window_id()
        folder = tempfile.mkdtemp(prefix="lumvexa-dialog-")
        app.driver.execute(OPEN, {"directory": True, "multiple": False, "defaultPath": folder})
        chooser = self.chooser_window(app, main_window)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(chooser)], check=False)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Escape"], check=True)
        self.assertEqual(self.answer(app), {"value": None})

    def test_bad_options_answer_the_decoders_text(self):
        app = self.start_app()
        self.assertEqual(app.invoke("dialog:open", {"directory": "yes"}),
                         ("error", "invalid args `directory` for command `dialog:open`: "
                                   "invalid type: string \"yes\", expected a boolean"))


if __name__ == "__main__":
    main()
