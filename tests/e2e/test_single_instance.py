"""A second start hands its arguments to the running instance and ends with status 0, reporting that
it came up when an update awaits it; connections that send nothing hold up no request."""

import json
import socket
import subprocess
import time

from harness import APP, CLI, TIMEOUT, AppTestCase, main


class SingleInstance(AppTestCase):
    def test_second_start_hands_over_and_exits(self):
        app = self.start_app()
        window = app.main_window_id()
        env = app.environment()
        # A leftover the housekeeping would remove: a second start must not clean the cache.
        leftover = app.cache_dir / "pin-sessions" / "left.json"
        leftover.parent.mkdir(parents=True, exist_ok=True)
        leftover.write_bytes(b"{}")
        second = subprocess.run([APP, "--some-flag"], env=env, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertTrue(leftover.exists())
        self.assertIsNone(app.app.poll())
        self.assertEqual(app.main_window_id(), window)

    def test_a_start_awaited_by_an_update_reports_once_handed_over(self):
        """An update's watcher may start the new program after a launch has already started it: the
        running instance's confirmation of the hand-over is the start's report that it came up."""
        app = self.start_app()
        ours, theirs = socket.socketpair()
        with ours, theirs:
            env = {**app.environment(), "LUMVEXA_READY_FD": str(theirs.fileno())}
            second = subprocess.run([APP], env=env, pass_fds=(theirs.fileno(),), capture_output=True, timeout=TIMEOUT)
            self.assertEqual(second.returncode, 0, second.stderr)
            theirs.close()
            self.assertEqual(ours.recv(1), b"1")
        self.assertIsNone(app.app.poll())

    def test_idle_connections_hold_up_no_request(self):
        app = self.start_app()
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP}

        def request():
            """The time until lumvexa-cli prints the result of a request the application answers itself."""
            start = time.monotonic()
            done = subprocess.run([CLI, "--json", "clipboard-watch", "--position", "top-left"], env=env,
                                  capture_output=True, text=True, timeout=TIMEOUT)
            self.assertEqual((done.returncode, json.loads(done.stdout)["ok"]), (0, True), done.stderr)
            return time.monotonic() - start

        request()
        # Twenty connections of this user that send nothing: each may take 5 s for its line, so
        # served one after another they would hold the request up for 100 s.
        path = app.cache_dir / "instance.sock"
        idle = []
        for _ in range(20):
            connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.addCleanup(connection.close)
            connection.connect(str(path))
            idle.append(connection)
        self.assertLess(request(), 2.0)


if __name__ == "__main__":
    main()
