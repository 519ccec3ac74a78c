"""Requests the application cannot run now or at all are answered truthfully: a command it does not
know, or a request file it cannot read (too large or too deeply nested included), is refused at
once at the request's own ACK path, and one too large to write is refused by the tool itself; a
request held back until the legal terms are accepted is reported as held, by lumvexa-cli and by its
MCP server, and runs once the terms are accepted; a request that outlasts the tool's wait is
reported as still running, and runs once; a request still open when the application ends is
answered as failed, and one whose application was killed times out and is answered so by the next
start; one whose answer cannot be written anywhere times out too, and the user is told."""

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
from test_interface_shell import visible_text

TERMS_HELD = "Lumvexa is waiting for its terms to be accepted; the request will run once they are."
RUNNING = "Lumvexa has taken the request and is still carrying it out; it will finish on its own, do not send it again."
QUEUED = ("Lumvexa has taken the request and will carry it out after the requests before it; it will finish on its own, "
          "do not send it again.")

# Holds back every answer the page gives to a request it carried out, as a page still busy with it
# would, until `window.__releaseAnswers()`; `window.__heldAnswers` counts those held.
HOLD_ANSWERS = """
const handler = window.webkit.messageHandlers.lumvexa;
const post = handler.postMessage.bind(handler);
const held = [];
let holding = true;
window.__heldAnswers = 0;
window.__releaseAnswers = () => { holding = false; held.splice(0).forEach((release) => release()); };
handler.postMessage = (text) => {
  if (!holding || JSON.parse(text).invoke !== 'complete_automation_request') return post(text);
  window.__heldAnswers += 1;
  return new Promise((resolve) => held.push(() => resolve(post(text))));
};
"""


def request_of(result):
    """The request file a tool's message names after "Request: "."""
    return pathlib.Path(result["message"].rsplit("Request: ", 1)[1])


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
        server.stdout.close()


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
        nested = {}
        for _ in range(200):
            nested = {"x": nested}
        for name, fields, message, code in (
            ("newer", {"command": "frobnicate"}, "Unsupported automation command: frobnicate", "unsupported_command"),
            ("no-view", {"command": "show", "folder": str(self.photos[0].parent)},
             "Invalid automation request: missing field `view`", "invalid_request"),
            ("deep", {"command": "show", "folder": str(self.photos[0].parent), "view": "fit", "select": nested},
             "Invalid automation request: nesting deeper than 127 levels", "invalid_request"),
            # Its ACK path lies beyond the part of the file that is read.
            ("large", {"command": "show", "folder": str(self.photos[0].parent), "view": "fit", "label": "x" * 1_100_000},
             "Invalid automation request: File is larger than 1048576 bytes.", "invalid_request"),
        ):
            request, ack = requests / f"1-{name}.json", requests / f"1-{name}.ack.json"
            request.write_text(json.dumps({"command": fields["command"], **common, **fields, "ack_path": str(ack)},
                                          separators=(",", ":")))
            started = time.monotonic()
            later = subprocess.run([APP, "--lumvexa-automation-request", str(request)], env=app.environment(),
                                   capture_output=True, timeout=TIMEOUT)
            self.assertEqual(later.returncode, 0, later.stderr)
            wait_until(ack.exists, timeout=2, interval=0.02, what=f"the answer to {name}")
            print(f"{name} answered {time.monotonic() - started:.2f} s after the launch that carried it")
            answer = json.loads(ack.read_text())
            self.assertEqual((answer["ok"], answer["command"], answer["error_code"]), (False, fields["command"], code))
            self.assertTrue(answer["message"].startswith(message), answer["message"])
        # A request too large to be read is refused by the tool, before it writes anything.
        started = time.monotonic()
        through_mcp = mcp_call({**app.environment(), "LUMVEXA_APP_BIN": APP}, "lumvexa_show",
                               {"folder": str(self.photos[0].parent), "label": "x" * 1_100_000})
        print(f"too large refused {time.monotonic() - started:.2f} s after the call")
        answer = through_mcp["structuredContent"]
        self.assertTrue(through_mcp["isError"], answer)
        self.assertEqual(answer["error_code"], "invalid_request", answer)
        self.assertIn("more than the 1048576 bytes Lumvexa reads", answer["message"])
        written = sorted(path.name for path in requests.glob("*.json") if not path.name.endswith(".ack.json"))
        self.assertEqual(written, [f"1-{name}.json" for name in ("deep", "large", "newer", "no-view")])

        # Nothing of them ran.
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
        request = request_of(result)
        ack = request.with_name(request.stem + ".ack.json")
        app.driver.click("input[type=checkbox]")
        app.driver.click("[role=dialog] button.primary")
        wait_until(ack.exists, what="the held request's answer")
        self.assertTrue(json.loads(ack.read_text())["ok"])
        self.assertFalse(request.with_name(request.stem + ".held").exists())
        wait_until(lambda: app.driver.execute(SHOWN)["browse"] is not None, what="Browse showing the folder")

    def test_a_request_that_outlasts_the_wait_is_reported_as_still_running_and_runs_once(self):
        with_terms_accepted(self.root)
        app = self.start_app(env=ENGLISH, root=self.root)
        app.driver.execute(HOLD_ANSWERS)
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP}
        folder = self.photos[0].parent
        tool = subprocess.Popen([CLI, "--json", "show", "--folder", str(folder), "--select", self.photos[0].name],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(tool.kill)
        # The page has carried the first request out but not answered it yet; the second waits its turn.
        wait_until(lambda: app.driver.execute("return window.__heldAnswers") == 1, what="the page busy with the first request")
        through_mcp = mcp_call(env, "lumvexa_show", {"folder": str(folder), "select": self.photos[1].name})
        stdout, stderr = tool.communicate(timeout=TIMEOUT)
        self.assertEqual(tool.returncode, 1, (stdout, stderr))
        running = json.loads(stdout)
        self.assertEqual((running["ok"], running["error_code"]), (False, "request_still_running"))
        self.assertTrue(running["message"].startswith(RUNNING + " Request: "), running["message"])
        queued = through_mcp["structuredContent"]
        self.assertTrue(through_mcp["isError"], queued)
        self.assertEqual(queued["error_code"], "request_still_running")
        self.assertTrue(queued["message"].startswith(QUEUED + " Request: "), queued["message"])

        # Both finish on their own, once each, and say so at their ACK paths; the status files go.
        app.driver.execute("window.__releaseAnswers()")
        for result in (running, queued):
            request = request_of(result)
            ack = request.with_name(request.stem + ".ack.json")
            wait_until(ack.exists, what=f"the answer to {request.name}")
            self.assertTrue(json.loads(ack.read_text())["ok"])
            self.assertFalse(request.with_name(request.stem + ".held").exists())
        wait_until(lambda: app.driver.execute(SHOWN)["browse"] == self.photos[1].name, what="Browse at the second request's picture")

    def tool_waiting_for_show(self, env):
        tool = subprocess.Popen([CLI, "--json", "show", "--folder", str(self.photos[0].parent)],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(tool.kill)
        return tool

    def assert_answered_as_ended(self, tool, message, started):
        stdout, stderr = tool.communicate(timeout=TIMEOUT)
        print(f"answered {time.monotonic() - started:.2f} s after the request was sent")
        self.assertEqual(tool.returncode, 1, (stdout, stderr))
        result = json.loads(stdout)
        self.assertEqual((result["ok"], result["error_code"], result["message"]), (False, "app_exited", message))
        self.assertEqual(list((self.root / "cache/automation-requests").glob("*.held")), [])

    def test_a_request_held_for_the_terms_is_answered_when_they_are_declined(self):
        app = self.start_app(env=ENGLISH, root=self.root)
        wait_until(lambda: "Before using Lumvexa" in visible_text(app), what="the consent dialog")
        started = time.monotonic()
        tool = self.tool_waiting_for_show({**app.environment(), "LUMVEXA_APP_BIN": APP})
        wait_until(lambda: list((app.cache_dir / "automation-requests").glob("*.held")), what="the request held for the terms")
        app.driver.click_button_ending_the_app("Decline and Exit")
        self.assertEqual(app.wait_exit(), 0)
        self.assert_answered_as_ended(tool, "Lumvexa ended before the request could run.", started)

    def test_a_request_the_page_is_carrying_out_is_answered_when_the_last_window_closes(self):
        with_terms_accepted(self.root)
        app = self.start_app(env=ENGLISH, root=self.root)
        app.driver.execute(HOLD_ANSWERS)
        started = time.monotonic()
        tool = self.tool_waiting_for_show({**app.environment(), "LUMVEXA_APP_BIN": APP})
        wait_until(lambda: app.driver.execute("return window.__heldAnswers") == 1, what="the page busy with the request")
        app.driver.execute_ending_the_app("setTimeout(() => window.close())")
        self.assertEqual(app.wait_exit(), 0)
        self.assert_answered_as_ended(tool, "Lumvexa ended before the request could finish.", started)

    def test_a_request_of_a_killed_application_times_out_and_the_next_start_answers_it(self):
        with_terms_accepted(self.root)
        app = self.start_app(env=ENGLISH, root=self.root)
        app.driver.execute(HOLD_ANSWERS)
        tool = self.tool_waiting_for_show({**app.environment(), "LUMVEXA_APP_BIN": APP})
        wait_until(lambda: app.driver.execute("return window.__heldAnswers") == 1, what="the page busy with the request")
        # Killed, and not reaped before the tool's wait ends: a zombie, whose id still answers.
        app.app.kill()
        stdout, stderr = tool.communicate(timeout=TIMEOUT)
        self.assertEqual(tool.returncode, 1, (stdout, stderr))
        result = json.loads(stdout)
        self.assertEqual((result["ok"], result["error_code"]), (False, "ack_timeout"), result["message"])
        request = request_of(result)
        held = request.with_name(request.stem + ".held")
        self.assertTrue(held.exists())
        app.wait_exit()

        # The next start answers the request as the killed one would have at its end.
        self.start_app(env=ENGLISH, root=self.root)
        ack = request.with_name(request.stem + ".ack.json")
        wait_until(ack.exists, what="the killed application's request answered")
        answer = json.loads(ack.read_text())
        self.assertEqual((answer["ok"], answer["error_code"], answer["message"]),
                         (False, "app_exited", "Lumvexa ended before the request could finish."))
        self.assertFalse(held.exists())

    def test_a_request_whose_answer_cannot_be_written_ends_and_the_user_is_told(self):
        with_terms_accepted(self.root)
        app = self.start_app(env=ENGLISH, root=self.root, bound_by_permissions=True)
        app.driver.execute(HOLD_ANSWERS)
        out = self.root / "out"
        out.mkdir()
        self.root.chmod(0o755)
        self.addCleanup(out.chmod, 0o755)
        tool = subprocess.Popen([CLI, "--json", "--output-dir", str(out), "show", "--folder", str(self.photos[0].parent)],
                                env={**app.environment(), "LUMVEXA_APP_BIN": APP}, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.addCleanup(tool.kill)
        wait_until(lambda: app.driver.execute("return window.__heldAnswers") == 1, what="the page's answer held")
        # The request's folder takes no more files: neither its ACK nor a change of its status file.
        out.chmod(0o555)
        app.driver.execute("window.__releaseAnswers()")
        wait_until(lambda: "Couldn't hand the result of a request to lumvexa-cli." in visible_text(app), what="the user told")
        stdout, stderr = tool.communicate(timeout=TIMEOUT)
        self.assertEqual(tool.returncode, 1, (stdout, stderr))
        result = json.loads(stdout)
        # Not "still running": the request has ended.
        self.assertEqual((result["ok"], result["error_code"]), (False, "ack_timeout"), result["message"])


if __name__ == "__main__":
    main()
