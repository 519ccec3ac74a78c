"""Requests the application cannot run now or at all are answered truthfully: a command it does not
know, or a request file it cannot read, is refused at once at the request's own ACK path; a request
held back until the legal terms are accepted is reported as held, by lumvexa-cli and by its MCP
server, and runs once the terms are accepted."""

import json
import pathlib
import shutil
import subprocess
import tempfile
import time

from app_steps import with_terms_accepted
from harness import APP, CLI, ENGLISH, TIMEOUT, AppTestCase, main, wait_until
from photos import photo_folder
from test_automation_executor import SHOWN
from test_interface_shell import click, visible_text

TERMS_HELD = "Lumvexa is waiting for its terms to be accepted; the request will run once they are."


def mcp_call(env, tool, arguments):
    """Calls one tool of `lumvexa-cli mcp --stdio` and answers the result of the call."""
    messages = [
        {"jsonrpc": "2.0", "id": 1, "method": "initialize",
         "params": {"protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "e2e", "version": "1"}}},
        {"jsonrpc": "2.0", "method": "notifications/initialized"},
        {"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": tool, "arguments": arguments}},
    ]
    server = subprocess.Popen([CLI, "mcp", "--stdio"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    server.stdin.write("".join(json.dumps(message) + "\n" for message in messages))
    server.stdin.flush()
    try:
        for line in server.stdout:
            answer = json.loads(line)
            if answer.get("id") == 2:
                return answer["result"]
        raise AssertionError("the MCP server ended without answering the tool call")
    finally:
        server.stdin.close()
        server.wait(timeout=TIMEOUT)


class RequestsAnsweredTruthfully(AppTestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-answers-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.photos = photo_folder(self.root / "photos", large=False)

    def test_a_request_it_cannot_run_is_refused_at_once(self):
        with_terms_accepted(self.root)
        app = self.start_app(env=ENGLISH, root=self.root)
        requests = app.cache_dir / "automation-requests"
        requests.mkdir(parents=True, exist_ok=True)
        common = {"json": True, "wait": True, "focus": True, "output_dir": None, "label": None}
        for name, fields, message, code in (
            ("newer", {"command": "frobnicate"}, "Unsupported automation command: frobnicate", "unsupported_command"),
            ("no-view", {"command": "show", "folder": str(self.photos[0].parent)},
             "Invalid automation request: missing field `view`", "invalid_request"),
        ):
            request, ack = requests / f"1-{name}.json", requests / f"1-{name}.ack.json"
            request.write_text(json.dumps({**fields, **common, "ack_path": str(ack)}))
            started = time.monotonic()
            later = subprocess.run([APP, "--lumvexa-automation-request", str(request)], env=app.environment(),
                                   capture_output=True, timeout=TIMEOUT)
            self.assertEqual(later.returncode, 0, later.stderr)
            wait_until(ack.exists, timeout=2, interval=0.02, what=f"the answer to {name}")
            print(f"{name} answered {time.monotonic() - started:.2f} s after the launch that carried it")
            answer = json.loads(ack.read_text())
            self.assertEqual((answer["ok"], answer["command"], answer["error_code"]), (False, fields["command"], code))
            self.assertTrue(answer["message"].startswith(message), answer["message"])
        # Nothing of either ran.
        self.assertEqual(app.driver.execute(SHOWN)["browse"], None)

    def test_a_request_held_for_the_terms_says_so_and_runs_once_they_are_accepted(self):
        app = self.start_app(env=ENGLISH, root=self.root)
        wait_until(lambda: "Before using Lumvexa" in visible_text(app), what="the consent dialog")
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP}
        folder = self.photos[0].parent
        tool = subprocess.Popen([CLI, "--json", "show", "--folder", str(folder), "--select", self.photos[1].name],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(tool.kill)
        through_mcp = mcp_call(env, "lumvexa_show", {"folder": str(folder)})
        stdout, stderr = tool.communicate(timeout=TIMEOUT)
        self.assertEqual(tool.returncode, 1, (stdout, stderr))
        result = json.loads(stdout)
        self.assertEqual((result["ok"], result["error_code"]), (False, "request_held_for_terms"))
        self.assertTrue(result["message"].startswith(TERMS_HELD + " Request: "), result["message"])
        self.assertTrue(through_mcp.get("isError"), through_mcp)
        self.assertIn("request_held_for_terms", json.dumps(through_mcp))
        self.assertIn(TERMS_HELD, json.dumps(through_mcp))

        # Accepted: each held request runs once and is answered at its ACK path.
        request = pathlib.Path(result["message"].rsplit("Request: ", 1)[1])
        ack = request.with_name(request.stem + ".ack.json")
        click(app, "input[type=checkbox]")
        click(app, "[role=dialog] button.primary")
        wait_until(ack.exists, what="the held request's answer")
        self.assertTrue(json.loads(ack.read_text())["ok"])
        self.assertFalse(request.with_name(request.stem + ".held").exists())
        wait_until(lambda: app.driver.execute(SHOWN)["browse"] is not None, what="Browse showing the folder")


if __name__ == "__main__":
    main()
