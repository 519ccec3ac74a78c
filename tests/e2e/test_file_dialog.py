"""The pickers' file chooser: a page call opens the desktop's chooser over its window and gets the
chosen paths, or null when the user cancels."""

import subprocess
import tempfile

from harness import AppTestCase, main, wait_until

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
