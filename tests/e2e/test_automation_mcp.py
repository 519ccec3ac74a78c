"""The seven tools of lumvexa-cli's MCP server, driven by the official MCP TypeScript SDK client
(tests/mcp/app_tools.test.mjs), against the running application with real photographs."""

import json
import pathlib
import shutil
import subprocess
import tempfile

from app_steps import with_terms_accepted
from harness import APP, CLI, ENGLISH, TIMEOUT, AppTestCase, main
from photos import photo_folder
from test_automation_executor import SHOWN

MCP = pathlib.Path(__file__).resolve().parents[1] / "mcp"


class AutomationThroughMcp(AppTestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-mcp-e2e-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        with_terms_accepted(self.root)

    def test_the_sdk_client_drives_every_tool(self):
        a = photo_folder(self.root / "A 相册", large=False)
        b = photo_folder(self.root / "B", large=False)
        (a[0].parent / "notes.txt").write_text("not an image")
        app = self.start_app(env=ENGLISH, root=self.root)
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP, "LUMVEXA_CLI_BIN": CLI,
               "LUMVEXA_PHOTOS_A": json.dumps([str(path) for path in a]),
               "LUMVEXA_PHOTOS_B": json.dumps([str(path) for path in b])}
        done = subprocess.run(["node", "--test", "app_tools.test.mjs"], cwd=MCP, env=env, capture_output=True, text=True,
                              timeout=3 * TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        # The last tool that succeeded left Folder Compare on both folders, in overlay.
        shown = app.driver.execute(SHOWN)
        self.assertEqual((shown["tab"], shown["mode"]), ("compare", "overlay"))


if __name__ == "__main__":
    main()
