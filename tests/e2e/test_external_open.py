"""Image files named on the command line are queued as one batch and announced to the page."""

import pathlib
import shutil
import subprocess
import tempfile

from app_steps import ACTIVE_NAME, write_state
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
        wait_until(lambda: app.invoke("take_pending_external_open_paths") == ("ok", [str(second)]),
                   what="the later launch's path, made absolute")

    def test_paths_with_dots_open_the_folder_they_name(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.addCleanup(shutil.rmtree, root, True)
        write_state(root)
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-images-"))
        self.addCleanup(shutil.rmtree, folder, True)
        (folder / "sub").mkdir()
        write_png(folder / "a.png")
        write_png(folder / "b.png")
        header = "return document.querySelector('.folder-header .folder-name')?.textContent"

        app = self.start_app("./a.png", cwd=folder, root=root)
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == "a.png", what="the first launch's image in Browse")
        self.assertEqual(app.driver.execute(header), folder.name)

        later = subprocess.run([APP, "../b.png"], cwd=folder / "sub", env=app.environment(), capture_output=True, timeout=60)
        self.assertEqual(later.returncode, 0, later.stderr)
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == "b.png", what="the later launch's image in Browse")
        self.assertEqual(app.driver.execute(header), folder.name)
        wait_until(lambda: app.invoke("get_history")[1]["single_folder_history"] == [{"folder": str(folder)}],
                   what="the folder once among the recent folders")


if __name__ == "__main__":
    main()
