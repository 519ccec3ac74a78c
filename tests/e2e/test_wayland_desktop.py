"""On a Wayland desktop the application runs through XWayland. Under a headless Weston of the test's
own, with WAYLAND_DISPLAY set and GDK_BACKEND unset: with Xwayland as a desktop runs it (rootless,
its windows placed by Weston's X window manager) the windows are X11 windows on Xwayland's display;
with Xwayland as a window of the session (rootful, no X window manager, as under Xvfb) a pin opens
where it was asked. A backend the user chose is kept; without an X display the application ends with
its message."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

from app_steps import with_terms_accepted
from harness import APP, CLI, ENGLISH, TIMEOUT, XVFB_OPTIONS, AppTestCase, Lumvexa, PrivateDisplay, main, stop_process, wait_until, write_png, xprop, xwininfo

SOCKET = "lumvexa-wayland"
WIDTH, HEIGHT = 1920, 1080


class WestonSession(PrivateDisplay):
    """A headless Weston with rootless Xwayland, its socket in a runtime folder of its own. While it
    runs, DISPLAY names Xwayland's display; `session` is what a program of the Wayland session finds
    in its environment."""

    def start_server(self):
        self.runtime = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-weston-"))
        self.session = {"WAYLAND_DISPLAY": SOCKET, "XDG_RUNTIME_DIR": str(self.runtime)}
        log = self.runtime / "weston.log"
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.server = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", "--no-config", f"--socket={SOCKET}",
             f"--width={WIDTH}", f"--height={HEIGHT}", f"--log={log}"],
            env={**env, **self.session}, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # Weston logs the display it listens on for Xwayland, which it starts for the first X client.
        def display():
            text = log.read_text(errors="replace") if log.exists() else ""
            if self.server.poll() is not None:
                raise RuntimeError(f"weston exited with {self.server.returncode}:\n{text}")
            found = re.search(r"xserver listening on display (:\d+)", text)
            return found and found.group(1)
        return wait_until(display, what="Xwayland's display")

    def stop(self):
        super().stop()
        if getattr(self, "runtime", None):
            shutil.rmtree(self.runtime, ignore_errors=True)


class RootfulXwayland(PrivateDisplay):
    """Xwayland as one window of a Wayland session: an X server without a window manager."""

    def __init__(self, session):
        super().__init__()
        self.session = session

    def start_server(self):
        return self.launch_server(["Xwayland", *XVFB_OPTIONS], env={**os.environ, **self.session})


class WaylandDesktop(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.weston = WestonSession()
        cls.addClassCleanup(cls.weston.stop)
        cls.weston.start()

    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-wayland-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        with_terms_accepted(self.root)

    def start_in_session(self, **changes):
        """Starts the application as the Wayland session starts it, with `changes` to its
        environment (None removes)."""
        return self.start_app(env={**ENGLISH, **self.weston.session, "GDK_BACKEND": None, **changes}, root=self.root)

    def pin(self, app, position, width, height):
        """Pins a picture of this size with lumvexa-cli; answers its X window once it is shown."""
        before = set(self.pins(app))
        picture = write_png(self.root / f"{position}.png", width, height)
        env = {**app.environment(), "LUMVEXA_APP_BIN": APP}
        done = subprocess.run([CLI, "pin", "--image", str(picture), "--position", position, "--json"],
                              env=env, capture_output=True, timeout=TIMEOUT)
        self.assertTrue(json.loads(done.stdout)["ok"], done)
        [window] = wait_until(lambda: [w for w in self.pins(app) if w not in before and xwininfo(w)["map_state"] == "IsViewable"],
                              what="the pin window")
        return window

    @staticmethod
    def pins(app):
        return [w for w in app.window_ids() if xprop(w, "WM_NAME").endswith('"Lumvexa Pin"')]

    def test_the_windows_are_x11_windows_of_xwayland(self):
        app = self.start_in_session()
        self.assertEqual(xwininfo(app.main_window_id())["map_state"], "IsViewable")
        # Weston's X window manager places the pin itself; its size is the application's.
        pin = xwininfo(self.pin(app, "bottom-right", 400, 300))
        self.assertEqual((pin["width"], pin["height"]), (400, 300))

    def test_a_pin_opens_where_it_was_asked(self):
        screen = RootfulXwayland(self.weston.session)
        self.addCleanup(screen.stop)
        screen.start()
        app = self.start_in_session()
        for position, width, height, place in (("top-left", 300, 200, (24, 24)),
                                               ("bottom-right", 400, 300, (WIDTH - 24 - 400, HEIGHT - 24 - 300))):
            with self.subTest(position=position):
                facts = xwininfo(self.pin(app, position, width, height))
                self.assertEqual((facts["x"], facts["y"], facts["width"], facts["height"]), (*place, width, height))

    def test_a_link_opens_without_the_backend_chosen_for_the_application(self):
        # xdg-open on the PATH is a stand-in that notes the backend it was given; a browser it
        # starts picks its own.
        folder = self.root / "bin"
        folder.mkdir()
        opener = folder / "xdg-open"
        opener.write_text('#!/bin/sh\necho "${GDK_BACKEND-unset}" > "$0.backend"\n')
        opener.chmod(0o755)
        app = self.start_in_session(PATH=f"{folder}:{os.environ['PATH']}")
        self.assertEqual(app.invoke("open_external_url", {"url": "https://example.com"}), ("ok", None))
        self.assertEqual((folder / "xdg-open.backend").read_text(), "unset\n")

    def test_a_backend_the_user_chose_is_kept(self):
        app = self.start_in_session(GDK_BACKEND="wayland")
        self.assertEqual(app.window_ids(), [])

    def test_without_an_x_display_it_ends_with_its_message(self):
        run = Lumvexa(root=self.root, env={**self.weston.session, "GDK_BACKEND": None, "DISPLAY": None})
        process = subprocess.Popen([APP], env=run.environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(stop_process, process)
        _, errors = process.communicate(timeout=TIMEOUT)
        self.assertEqual(process.returncode, 101, errors)
        self.assertIn("cannot open the display", errors)


if __name__ == "__main__":
    main()
