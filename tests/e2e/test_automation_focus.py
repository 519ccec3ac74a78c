"""lumvexa-cli --no-focus: the request updates the main window, and shows it when it is hidden,
while another application keeps the focus and stays above it; on a bare X server and under a
window manager (openbox). Each case has an X server of its own, so that its focus and stacking
touch no other test."""

import json
import pathlib
import shutil
import subprocess
import tempfile

from app_steps import with_terms_accepted
from harness import APP, CLI, ENGLISH, TIMEOUT, AppTestCase, PrivateDisplay, main, stop_process, wait_until
from photos import photo_folder


def x(*args):
    return subprocess.run(list(map(str, args)), capture_output=True, text=True).stdout.strip()


class NoFocusOnABareServer(AppTestCase):
    window_manager = False

    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-focus-"))
        with_terms_accepted(cls.root)
        cls.photos = photo_folder(cls.root / "photos", large=False)
        cls.display = PrivateDisplay(1600, 1000, window_manager=cls.window_manager).start()

    @classmethod
    def tearDownClass(cls):
        cls.display.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def cli(self, app, *args):
        done = subprocess.run([CLI, "--json", "--no-focus", *map(str, args)], env={**app.environment(), "LUMVEXA_APP_BIN": APP},
                              capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0, (args, done.stdout, done.stderr))
        return json.loads(done.stdout)

    def other_application(self):
        """Another application's window, started after the main window."""
        other = subprocess.Popen(["xmessage", "-title", "Other application", "-geometry", "400x300+40+40", "another application"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, other)
        return int(wait_until(lambda: x("xdotool", "search", "--onlyvisible", "--name", "^Other application$"),
                              what="the other application's window").split()[0])

    def work_in(self, window):
        """Makes `window` the one the user works in: focused, and above the others."""
        if self.window_manager:
            x("xdotool", "windowactivate", "--sync", window)
        else:
            x("xdotool", "windowraise", window)
            x("xdotool", "windowfocus", "--sync", window)
        wait_until(lambda: self.focused() == window, what="the other application to have the focus")

    def focused(self):
        return int(x("xdotool", "getwindowfocus") or 0)

    def stacked_bottom_up(self):
        """The top-level windows from the bottom of the stack up."""
        if self.window_manager:
            listed = x("xprop", "-root", "_NET_CLIENT_LIST_STACKING").partition("#")[2]
            return [int(window, 16) for window in listed.replace(",", " ").split()]
        # xwininfo lists the root's children from the top down.
        lines = x("xwininfo", "-root", "-children").splitlines()
        return [int(line.split()[0], 16) for line in reversed(lines) if line.strip().startswith("0x")]

    def assert_still_working_in(self, other, main):
        self.assertEqual(self.focused(), other)
        if self.window_manager:
            self.assertEqual(int(x("xdotool", "getactivewindow") or 0), other)
        stack = self.stacked_bottom_up()
        self.assertLess(stack.index(main), stack.index(other), stack)

    def main_shown(self, app, main):
        return main in app.window_ids(only_visible=True)

    def test_no_focus_updates_and_shows_the_main_window_beneath_the_active_one(self):
        app = self.start_app(env=ENGLISH, root=str(self.root))
        main_window = app.main_window_id()
        other = self.other_application()
        self.work_in(other)

        result = self.cli(app, "show", "--folder", self.photos[0].parent, "--select", self.photos[1].name)
        self.assertEqual((result["ok"], result["workspace"]), (True, "browse"))
        wait_until(lambda: app.driver.execute("return document.querySelector('.browse-image-row.active .name')?.textContent")
                   == self.photos[1].name, what="Browse at the selected image")
        self.assert_still_working_in(other, main_window)

        self.assertEqual(app.invoke("window:hide")[0], "ok")
        wait_until(lambda: not self.main_shown(app, main_window), what="the main window hidden")
        self.work_in(other)
        result = self.cli(app, "compare", "--a", self.photos[0], "--b", self.photos[1], "--mode", "difference")
        self.assertEqual((result["ok"], result["workspace"]), (True, "compare"))
        wait_until(lambda: self.main_shown(app, main_window), what="the main window shown again")
        self.assert_still_working_in(other, main_window)


class NoFocusUnderOpenbox(NoFocusOnABareServer):
    window_manager = True


if __name__ == "__main__":
    main()
