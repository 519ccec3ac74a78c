"""lumvexa-cli clipboard-watch sent as soon as the page answers, while the page is still starting
and saving its settings record: the request answers with the new shortcut, and the settings record
keeps it through the page's later saves. Repeated, since the start-up's timing varies."""

import json
import pathlib
import shutil
import subprocess
import tempfile

from harness import APP, CLI, TIMEOUT, AppTestCase, Lumvexa, main, wait_until
from test_clipboard_auto_pin import write_state

RUNS = 10


class ConfigureAtStart(AppTestCase):
    def test_the_new_shortcut_is_answered_and_kept(self):
        for run in range(RUNS):
            with self.subTest(run=run):
                root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
                self.addCleanup(shutil.rmtree, root, True)
                state_path = write_state(root)
                stored = lambda: json.loads(state_path.read_text())
                app = Lumvexa(root=str(root))
                self.addCleanup(app.stop)
                app.start()
                done = subprocess.run([CLI, "--json", "clipboard-watch", "--shortcut", "cmd shift k", "--position", "auto"],
                                      env={**app.environment(), "LUMVEXA_APP_BIN": APP}, capture_output=True, text=True,
                                      timeout=TIMEOUT)
                self.assertEqual(done.returncode, 0, (done.stdout, done.stderr))
                self.assertEqual(json.loads(done.stdout)["metrics"]["shortcut"], "Command+Shift+K")

                # A save of the page after the change keeps it.
                app.driver.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: '2', ctrlKey: true }))")
                wait_until(lambda: stored().get("last_tab") == "compare", what="the page's save of the tab")
                self.assertEqual(stored()["clipboard_auto_pin_shortcut"], "Command+Shift+K")
                app.stop()


if __name__ == "__main__":
    main()
