"""Automation requests from the real lumvexa-cli reach the running application by every road: the
first launch's arguments, a forwarded later launch, and a handoff file drained at a later launch.
The page takes each with take_pending_automation_requests and completes it with
complete_automation_request; the tool prints the ACK and exits 0."""

import json
import os
import pathlib
import subprocess

from harness import APP, CLI, DRIVER, TIMEOUT, AppTestCase, Lumvexa, WebDriver, free_port, main, wait_until, write_png

COUNT_EVENTS = """
window.__requestsAnnounced = 0;
window.lumvexaHost.listen('automation:request-available', () => { window.__requestsAnnounced += 1; });
return true;"""


class LaunchedByCli(Lumvexa):
    """The application as lumvexa-cli starts it, with the WebDriver test switch and an inspector
    port in the tool's environment; the harness then attaches to it."""

    def __init__(self, cli_args):
        super().__init__()
        self.cli_args = cli_args
        self.cli = None

    def start_once(self):
        env = self.environment()
        inspector = free_port()
        env["WEBKIT_INSPECTOR_SERVER"] = f"127.0.0.1:{inspector}"
        env["LUMVEXA_APP_BIN"] = APP
        self.cli = subprocess.Popen([CLI, *self.cli_args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        driver_port = free_port()
        self.driver_process = subprocess.Popen([DRIVER, f"--port={driver_port}", f"--target=127.0.0.1:{inspector}"],
                                               env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.driver = WebDriver(driver_port)

        def session_started():
            try:
                self.driver.start_session({})
                return True
            except Exception:
                return False

        wait_until(session_started, interval=0.1, what="a WebDriver session")
        self.app_pid = wait_until(self.find_own_app, what="the application started by lumvexa-cli")
        self.wait_page_ready()

    def find_own_app(self):
        marker = f"LUMVEXA_CACHE_DIR={self.cache_dir}".encode()
        for entry in pathlib.Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and os.path.realpath(entry / "exe") == os.path.realpath(APP) \
                        and marker in (entry / "environ").read_bytes().split(b"\0"):
                    return int(entry.name)
            except OSError:
                pass
        return None

    def stop_processes(self):
        if self.cli is not None and self.cli.poll() is None:
            self.cli.kill()
            self.cli.wait()
        super().stop_processes()


class AutomationIntake(AppTestCase):
    def take(self, app, expected=1):
        """Takes the queued requests once `expected` of them are there."""
        taken = []

        def collect():
            status, value = app.invoke("take_pending_automation_requests")
            self.assertEqual(status, "ok", value)
            taken.extend(value)
            return len(taken) >= expected

        wait_until(collect, interval=0.1, what="queued automation requests")
        self.assertEqual(len(taken), expected, taken)
        return taken

    def complete(self, app, request, message):
        result = {"ok": True, "command": request["command"], "workspace": "browse", "message": message,
                  "artifacts": [], "metrics": {"z": 1, "a": "first"}, "warnings": []}
        self.assertEqual(app.invoke("complete_automation_request", {"ackPath": request["ack_path"], "result": result}),
                         ("ok", None))

    def finish(self, cli, message):
        out, err = cli.communicate(timeout=TIMEOUT)
        self.assertEqual(cli.returncode, 0, (out, err))
        self.assertIn(message, out.decode())

    def test_every_road_queues_once_and_the_tool_gets_its_ack(self):
        app = LaunchedByCli([])
        images = app.root / "images"
        first_image, second_image, third_image = (write_png(images / f"{n}.png") for n in ("one", "two", "three"))
        app.cli_args = ["show", "--image", str(first_image)]
        self.addCleanup(app.stop)
        app.start()
        env = app.environment()

        # First launch: the request came on the arguments.
        [request] = self.take(app)
        self.assertEqual((request["command"], request["image"]), ("show", str(first_image)))
        self.complete(app, request, "Shown at first launch.")
        self.finish(app.cli, "Shown at first launch.")
        self.assertEqual(list((app.cache_dir / "automation-requests/handoffs").glob("*.handoff")), [])

        # A later launch by the tool is forwarded to the running instance.
        app.driver.execute(COUNT_EVENTS)
        forwarded = subprocess.Popen([CLI, "show", "--image", str(second_image)], env={**env, "LUMVEXA_APP_BIN": APP},
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        [request] = self.take(app)
        self.assertEqual(request["image"], str(second_image))
        self.assertEqual(app.driver.execute("return window.__requestsAnnounced"), 1)
        self.complete(app, request, "Shown when forwarded.")
        self.finish(forwarded, "Shown when forwarded.")

        # A tool that misses the running instance and whose launch does nothing leaves its handoff; a
        # later plain launch drains it.
        socket = app.cache_dir / "instance.sock"
        socket.rename(socket.with_suffix(".aside"))
        launched = app.root / "launched"
        idle_program = app.root / "idle-program"
        idle_program.write_text(f"#!/bin/sh\ntouch '{launched}'\n")
        idle_program.chmod(0o755)
        waiting = subprocess.Popen([CLI, "show", "--image", str(third_image)], env={**env, "LUMVEXA_APP_BIN": str(idle_program)},
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        handoffs = app.cache_dir / "automation-requests/handoffs"
        wait_until(launched.exists, what="the tool to launch the program that does nothing")
        self.assertTrue(list(handoffs.glob("*.handoff")), "the tool's handoff file")
        socket.with_suffix(".aside").rename(socket)
        self.assertEqual(app.invoke("take_pending_automation_requests"), ("ok", []))
        later = subprocess.run([APP], env=env, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(later.returncode, 0, later.stderr)
        [request] = self.take(app)
        self.assertEqual(request["image"], str(third_image))
        self.assertEqual(app.driver.execute("return window.__requestsAnnounced"), 2)
        self.assertEqual(list(handoffs.glob("*.handoff")), [])
        self.complete(app, request, "Shown from the handoff.")
        self.finish(waiting, "Shown from the handoff.")

        # Each was queued once: nothing is left, and a completed ACK path cannot be written again.
        self.assertEqual(app.invoke("take_pending_automation_requests"), ("ok", []))
        status, text = app.invoke("complete_automation_request", {"ackPath": request["ack_path"], "result": {
            "ok": True, "command": "show", "message": "again", "artifacts": [], "metrics": {}, "warnings": []}})
        self.assertEqual(status, "error")

        # A request naming an ACK path outside its own folder is refused and nothing is written there.
        elsewhere = app.root / "elsewhere" / "stolen.ack.json"
        rogue = app.cache_dir / "automation-requests" / "1-rogue.json"
        rogue.write_text(json.dumps({"command": "show", "json": False, "wait": True, "focus": True, "view": "fit",
                                     "ack_path": str(elsewhere)}))
        refused = subprocess.run([APP, "--lumvexa-automation-request", str(rogue)], env=env, capture_output=True,
                                 timeout=TIMEOUT)
        self.assertEqual(refused.returncode, 0, refused.stderr)
        # Later starts are handed over in turn: once a later request is queued, the refused one was seen.
        barrier = subprocess.Popen([CLI, "show", "--image", str(second_image)], env={**env, "LUMVEXA_APP_BIN": APP},
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        [request] = self.take(app)
        self.assertEqual(request["image"], str(second_image))
        self.complete(app, request, "Shown after the refused one.")
        self.finish(barrier, "Shown after the refused one.")
        status, _ = app.invoke("complete_automation_request", {"ackPath": str(elsewhere), "result": {
            "ok": True, "command": "show", "message": "x", "artifacts": [], "metrics": {}, "warnings": []}})
        self.assertEqual(status, "error")
        self.assertFalse(elsewhere.exists())
        self.assertFalse(elsewhere.parent.exists())


if __name__ == "__main__":
    main()
