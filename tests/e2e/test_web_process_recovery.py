"""The interface outlives its web process: killed with SIGKILL, every window's page is loaded again
and a lumvexa-cli request sent meanwhile runs once the main page is back; killed again soon after,
a native message waits for the user to reload."""

import json
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time

from harness import APP, TIMEOUT, AppTestCase, main, wait_until, xprop
from photos import photo_folder
from test_automation_executor import CLI, SHOWN, with_terms_accepted
from test_browse import ENGLISH


def show_and_wait(app, folder, select=None):
    """`lumvexa-cli show --folder` until the application has answered it; answers the seconds that
    took. The tool gives up after a fixed time, which a busy machine may need to start a web
    process: then the answer the tool waited for is waited for here."""
    started = time.monotonic()
    done = subprocess.run([CLI, "show", "--folder", str(folder), *(["--select", select] if select else [])],
                          env={**app.environment(), "LUMVEXA_APP_BIN": APP}, capture_output=True, text=True, timeout=TIMEOUT)
    if done.returncode != 0 and "ack_timeout" in done.stdout:
        request = pathlib.Path(done.stdout.rsplit("Request: ", 1)[1].strip())
        ack = request.with_name(request.stem + ".ack.json")
        wait_until(ack.exists, interval=0.05, what="the answer to the show request")
        answer = json.loads(ack.read_text())
    elif done.returncode == 0:
        answer = {"ok": True}
    else:
        answer = {"ok": False, "output": (done.stdout, done.stderr)}
    if not answer["ok"]:
        raise AssertionError(f"lumvexa-cli show failed: {answer}")
    return time.monotonic() - started


class WebProcessRecovery(AppTestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-recovery-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        with_terms_accepted(self.root)
        self.photos = photo_folder(self.root / "photos", large=False)
        self.app = self.start_app(env=ENGLISH, root=self.root)

    def kill_web_processes(self):
        killed = self.app.web_processes()
        self.assertTrue(killed)
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        wait_until(lambda: not set(killed) & set(self.app.web_processes()), what="the web process gone")
        return killed

    def show_photo(self, photo):
        return show_and_wait(self.app, photo.parent, photo.name)

    def shown(self, photo):
        wait_until(lambda: self.app.driver.execute(SHOWN)["browse"] == photo.name, what=f"{photo.name} shown")

    def loaded_pages(self):
        """The labels of the windows whose pages are loaded, sorted; WebDriver is left on the main page."""
        labels, main = [], None
        for handle in self.app.driver.window_handles():
            self.app.driver.command("POST", "/window", {"handle": handle})
            label = self.app.driver.execute("return document.readyState === 'complete' && window.lumvexaHost?.label")
            labels.append(label or "")
            main = handle if label == "main" else main
        if main:
            self.app.driver.command("POST", "/window", {"handle": main})
        return sorted(labels)

    def reload_message(self):
        """The X window of the native reload message, or None."""
        for window in self.app.window_ids(only_visible=True):
            if "_NET_WM_WINDOW_TYPE_DIALOG" in xprop(window, "_NET_WM_WINDOW_TYPE"):
                return window
        return None

    def test_killed_pages_come_back_and_run_the_request_sent_meanwhile(self):
        self.show_photo(self.photos[0])
        self.shown(self.photos[0])
        pin = subprocess.run([CLI, "pin", "--image", str(self.photos[1])], env={**self.app.environment(), "LUMVEXA_APP_BIN": APP},
                             capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(pin.returncode, 0, (pin.stdout, pin.stderr))
        pages = wait_until(lambda: (lambda labels: len(labels) == 3 and all(labels) and labels)(self.loaded_pages()),
                           what="the main page, the pin and its controls")

        self.kill_web_processes()
        took = self.show_photo(self.photos[2])
        print(f"lumvexa-cli show answered {took:.1f} s after the web process was killed")
        self.app.reattach()
        self.shown(self.photos[2])
        wait_until(lambda: self.loaded_pages() == pages, what=f"{pages} loaded again")
        # The pages share one web process again.
        self.assertEqual(len(self.app.web_processes()), 1)
        self.assertIsNone(self.reload_message())

    def test_a_page_that_dies_again_soon_waits_for_the_reload_message(self):
        self.kill_web_processes()
        self.app.reattach()
        self.kill_web_processes()
        message = wait_until(self.reload_message, what="the reload message")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(message), "key", "Return"], check=True)
        wait_until(lambda: self.reload_message() is None, what="the message gone")
        self.show_photo(self.photos[2])
        self.app.reattach()
        self.shown(self.photos[2])


if __name__ == "__main__":
    main()
