"""Image files named on the command line are queued as one batch and announced to the page."""

import pathlib
import shutil
import subprocess
import tempfile

from harness import APP, AppTestCase, main, wait_until, write_png

LISTEN = r"""
window.__externalOpenEvents = [];
window.lumvexaHost.listen('external-open:paths-available', (payload) => window.__externalOpenEvents.push(payload));
"""


class ExternalOpen(AppTestCase):
    def test_launch_and_later_launch_queue_images(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-images-"))
        self.addCleanup(shutil.rmtree, folder, True)
        first, second = write_png(folder / "a.png"), write_png(folder / "b 2.png")
        (folder / "notes.txt").write_text("not an image")

        app = self.start_app(str(first), str(folder / "notes.txt"), str(second), str(folder))
        self.assertEqual(app.invoke("take_pending_external_open_paths"), ("ok", [str(first), str(second)]))
        self.assertEqual(app.invoke("take_pending_external_open_paths"), ("ok", []))

        app.driver.execute(LISTEN)
        later = subprocess.run([APP, str(second), str(first)], env=app.environment(), capture_output=True, timeout=60)
        self.assertEqual(later.returncode, 0, later.stderr)
        wait_until(lambda: app.driver.execute("return window.__externalOpenEvents.length"), what="the event")
        self.assertEqual(app.driver.execute("return window.__externalOpenEvents"), [None])
        self.assertEqual(app.invoke("take_pending_external_open_paths"), ("ok", [str(second), str(first)]))

    def test_relative_paths_name_files_in_the_folder_each_launch_started_in(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-images-"))
        self.addCleanup(shutil.rmtree, folder, True)
        (folder / "sub").mkdir()
        first, second = write_png(folder / "sub" / "a.png"), write_png(folder / "b.png")

        app = self.start_app("sub/a.png", cwd=folder)
        self.assertEqual(app.invoke("take_pending_external_open_paths"), ("ok", [str(first)]))

        later = subprocess.run([APP, "../b.png"], cwd=folder / "sub", env=app.environment(), capture_output=True, timeout=60)
        self.assertEqual(later.returncode, 0, later.stderr)
        wait_until(lambda: app.invoke("take_pending_external_open_paths") == ("ok", [str(folder / "sub" / ".." / "b.png")]),
                   what="the later launch's path, made absolute")


if __name__ == "__main__":
    main()
