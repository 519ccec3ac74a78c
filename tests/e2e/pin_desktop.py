"""What a person does with a pin in its first seconds, with the real pointer on a 1440 x 900 display of
the test's own: click, double-click, drag, resize by the edge, Escape, pins over pins, the size a
pin opens at, a pin that another window covered and left, the controls of a pin that the pointer entered
before they were ready, the keyboard of a pin that opened under the resting pointer, and controls inside
their own pin. test_pin_desktop.py runs it without a window manager, test_pin_desktop_openbox.py under
openbox."""

import contextlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading

from harness import APP, CLI, ENGLISH, TIMEOUT, AppTestCase, PrivateDisplay, descendants, stop_process, wait_until, write_png, xprop, xwininfo

FAR_AWAY = (1300, 800)


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def place(window):
    facts = xwininfo(window)
    return facts["x"], facts["y"], facts["width"], facts["height"]


def screen_colours(x, y, width, height):
    """The distinct colours that the screen shows in this rectangle, as (r, g, b) tuples."""
    pixels = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8", "rgb:-"],
                            capture_output=True, check=True).stdout
    return {tuple(pixels[at:at + 3]) for at in range(0, len(pixels), 3)}


@contextlib.contextmanager
def one_busy_processor(pid):
    """Confines the process, every thread of it and the processes it started, to one processor, which
    two endless loops keep busy while the block runs: its main loop then answers several times later,
    as on a loaded desktop, while the rest of the machine is spared. Tests running side by side
    mostly take different processors."""
    processors = sorted(os.sched_getaffinity(0))
    processor = processors[os.getpid() % len(processors)]
    for confined in (pid, *descendants(pid)):
        subprocess.run(["taskset", "--all-tasks", "--pid", "--cpu-list", str(processor), str(confined)], check=True,
                       stdout=subprocess.DEVNULL)
    loops = [subprocess.Popen(["taskset", "--cpu-list", str(processor), sys.executable, "-c", "while True: pass"])
             for _ in range(2)]
    try:
        yield
    finally:
        for loop in loops:
            stop_process(loop)


class PinDesktop(AppTestCase):
    window_manager = False

    def setUp(self):
        display = PrivateDisplay(1440, 900, window_manager=self.window_manager)
        self.addCleanup(display.stop)
        display.start()
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-pin-desktop-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        state = self.root / "home/.local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({"language_mode": "en", "accepted_legal_revision": "2026-07-01"}))
        self.app = self.start_app(env=ENGLISH, root=self.root)
        xdotool("mousemove", *FAR_AWAY)

    def cli(self, *args):
        env = {**self.app.environment(), "LUMVEXA_APP_BIN": APP}
        done = subprocess.run([CLI, *map(str, args), "--json"], env=env, capture_output=True, timeout=TIMEOUT)
        self.assertTrue(json.loads(done.stdout)["ok"], done)

    def picture(self, width, height, colour=(200, 40, 40, 255)):
        """A PNG of one colour and this size, under a name of its own."""
        return write_png(self.root / f"{width}x{height}-{len(list(self.root.glob('*.png')))}.png", width, height, colour)

    def new_pin(self, before):
        """The pin window, not among `before`, once it is shown."""
        [window] = wait_until(lambda: [w for w in self.pins() if w not in before and xwininfo(w)["map_state"] == "IsViewable"],
                              what="the pin window")
        return window

    def pin(self, width, height, *options, colour=(200, 40, 40, 255)):
        """Pins a picture of this size with lumvexa-cli; answers its window once it is shown."""
        before = set(self.pins())
        self.cli("pin", "--image", self.picture(width, height, colour), *options)
        return self.new_pin(before)

    def windows_titled(self, title):
        return [w for w in self.app.window_ids() if xprop(w, "WM_NAME").endswith(f'"{title}"')]

    def pins(self):
        return self.windows_titled("Lumvexa Pin")

    def shown_controls(self):
        """Where the controls windows that show stand: their top-left corners."""
        return sorted(place(w)[:2] for w in self.windows_titled("Lumvexa Pin Controls") if xwininfo(w)["map_state"] == "IsViewable")

    @contextlib.contextmanager
    def sights_of(self, seen):
        """Looks over and over while the block runs and answers every true sight of `seen()`: a check
        that something does not happen, not even for a moment."""
        sights = []
        done = threading.Event()

        def look():
            while not done.is_set():
                sight = seen()
                if sight:
                    sights.append(sight)
        watcher = threading.Thread(target=look, daemon=True)
        watcher.start()
        try:
            yield sights
        finally:
            done.set()
            watcher.join()

    def hover(self, x, y, shown=None):
        """Comes from far away over (x, y), moving a little until controls show (`shown()`, when
        given, holds)."""
        self.leave()
        self.move_over(x, y, shown)

    def move_over(self, x, y, shown=None):
        """Moves the pointer a little at (x, y) until controls show (`shown()`, when given, holds),
        then rests it there. The pin watch shows them to a pointer that moves, and hides them again
        when the pointer rests, which a slow machine may take for a while."""
        step = iter(range(10**6))

        def moved():
            xdotool("mousemove", x + next(step) % 3, y)
            return shown() if shown else self.shown_controls()
        wait_until(moved, what="the controls to show")
        xdotool("mousemove", x, y)

    def leave(self):
        """Moves far away and waits until the controls hide: the pointer has left every pin."""
        xdotool("mousemove", *FAR_AWAY)
        wait_until(lambda: not self.shown_controls(), what="the pointer to leave the pins")

    def drag(self, start, direction, until):
        """Presses at `start` and moves the pointer along `direction` a few pixels at a time until
        `until()`, then releases; answers the pointer's travel."""
        xdotool("mousemove", *start)
        xdotool("mousedown", 1)
        travel = [0]

        def moved():
            travel[0] += 4
            xdotool("mousemove", start[0] + direction[0] * travel[0], start[1] + direction[1] * travel[0])
            return until()
        try:
            wait_until(moved, interval=0.03, what="the pin to follow the pointer")
        finally:
            xdotool("mouseup", 1)
        return travel[0]

    def test_the_window_takes_the_size_of_the_size_rule(self):
        # 2000 x 50 is clamped to the 1392 points that the 1440-wide screen allows, in width alone.
        strip = self.pin(800, 200, "--size", "2000x50", "--position", "bottom-right")
        self.assertEqual(place(strip), (24, 826, 1392, 50))
        # Pins at the picture's own size keep every pixel; larger ones fit the 480-point edge.
        for picture, size in (((300, 200), (300, 200)), ((640, 428), (480, 321))):
            window = self.pin(*picture, "--position", "top-left")
            self.assertEqual(place(window)[2:], size)

    def test_a_click_leaves_the_pin_a_drag_moves_it_and_escape_closes_it(self):
        pin = self.pin(400, 300, "--position", "top-left")
        start = place(pin)
        self.hover(200, 150)
        xdotool("click", 1)
        self.leave()
        self.assertEqual(place(pin), start)
        self.hover(200, 150)
        xdotool("click", "--repeat", 2, "--delay", 120, 1)  # the double-click shows the picture at 1:1
        self.leave()
        self.assertEqual(place(pin), start)

        self.hover(200, 150)
        travel = self.drag((200, 150), (1, 1), until=lambda: place(pin)[0] >= start[0] + 40)
        # The point that was pressed stays under the pointer: the pin travels as far as the pointer.
        moved = (start[0] + travel, start[1] + travel, *start[2:])
        with contextlib.suppress(TimeoutError):
            wait_until(lambda: place(pin) == moved, timeout=10, what="the pin to follow the pointer all the way")
        self.assertEqual(place(pin), moved)

        # A click, then the pointer elsewhere: Escape still reaches the pin and closes it.
        self.hover(moved[0] + 200, moved[1] + 150)
        xdotool("click", 1)
        self.leave()
        xdotool("key", "Escape")
        wait_until(lambda: not self.pins(), what="the pin to close")

    def test_a_drag_whose_last_move_crosses_the_threshold_takes_the_pin_all_the_way(self):
        pin = self.pin(400, 300, "--position", "top-left")
        # The press becomes a drag only when the pointer has moved 4 pixels: here by its last move,
        # after which the pointer rests with the button held.
        for moves in ([(1, 0), (2, 0), (3, 0), (4, 0)], [(250, 120)]):
            with self.subTest(last_move=moves[-1]):
                start = place(pin)
                pressed = (start[0] + 200, start[1] + 150)
                self.hover(*pressed)
                xdotool("mousedown", 1)
                try:
                    for dx, dy in moves:
                        xdotool("mousemove", pressed[0] + dx, pressed[1] + dy)
                    moved = (start[0] + dx, start[1] + dy, *start[2:])
                    wait_until(lambda: place(pin) == moved, what="the pin under the resting pointer")
                finally:
                    xdotool("mouseup", 1)
                self.leave()
                self.assertEqual(place(pin), moved)

    def test_a_release_together_with_the_last_move_takes_the_pin_all_the_way(self):
        pin = self.pin(400, 300, "--position", "top-left")
        start = place(pin)
        pressed = (start[0] + 200, start[1] + 150)
        self.hover(*pressed)
        xdotool("mousedown", 1)
        try:
            xdotool("mousemove", pressed[0] + 10, pressed[1] + 10)
            wait_until(lambda: place(pin)[:2] == (start[0] + 10, start[1] + 10), what="the drag under way")
        finally:
            # One command: the release comes before the pin could look at the pointer again.
            xdotool("mousemove", pressed[0] + 30, pressed[1] + 20, "mouseup", 1)
        moved = (start[0] + 30, start[1] + 20, *start[2:])
        with contextlib.suppress(TimeoutError):
            wait_until(lambda: place(pin) == moved, timeout=10, what="the pin where the pointer was released")
        self.assertEqual(place(pin), moved)

    def main_window_field(self):
        """A text field on the main window's page, given the keyboard focus; answers a reader of its text."""
        main_window = self.app.main_window_id()
        if self.window_manager:
            xdotool("windowactivate", "--sync", main_window)
        else:
            xdotool("windowraise", main_window)
            xdotool("windowfocus", "--sync", main_window)
        self.app.driver.execute("""
            const field = document.createElement('input');
            field.id = 'typed-here';
            document.body.append(field);
            field.focus();""")
        return lambda: self.app.driver.execute("return document.getElementById('typed-here').value")

    def test_a_pin_that_opens_under_the_resting_pointer_leaves_the_keyboard_where_it_was(self):
        typed = self.main_window_field()
        # Asked for without the focus: the keys typed once its controls show still reach the field.
        xdotool("mousemove", 224, 174)
        pin = self.pin(400, 300, "--no-focus", "--position", "top-left")
        self.assertEqual(place(pin)[:2], (24, 24))
        wait_until(self.shown_controls, what="the controls of the pin under the pointer")
        xdotool("type", "one")
        wait_until(lambda: typed() == "one", what="the keys in the field")

        # Auto-pin opens a copied picture in the middle of the screen, under the pointer.
        self.cli("clipboard-watch", "--position", "center")
        self.cli("clipboard-watch", "--on")
        self.leave()
        xdotool("mousemove", 720, 450)
        before = set(self.pins())
        self.copy_to_clipboard(self.picture(400, 300, (40, 160, 40, 255)))
        x, y, width, height = place(self.new_pin(before))
        self.assertTrue(x < 720 < x + width and y < 450 < y + height, (x, y, width, height))
        wait_until(lambda: (x + (width - 386) // 2, y + height) in self.shown_controls(), what="the controls of the copied picture's pin")
        xdotool("type", " two")
        wait_until(lambda: typed() == "one two", what="the keys in the field")

    def stacking(self):
        """The top-level windows from the bottom of the stack up."""
        if self.window_manager:
            listed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True).stdout
            return [int(window, 16) for window in listed.partition("#")[2].replace(",", " ").split()]
        # xwininfo lists the root's children from the top down.
        lines = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout.splitlines()
        return [int(line.split()[0], 16) for line in reversed(lines) if line.strip().startswith("0x")]

    def test_controls_inside_their_pin_stay_above_it(self):
        # A pin as tall as the screen allows: its controls lie inside it, along its bottom edge.
        pin = self.pin(600, 900, "--size", "600x900", "--position", "top-left")
        x, y, width, height = place(pin)
        self.hover(x + width // 2, y + 100)
        [controls] = [w for w in self.windows_titled("Lumvexa Pin Controls") if xwininfo(w)["map_state"] == "IsViewable"]
        left, top, across, tall = place(controls)
        self.assertLess(top + tall, y + height)
        # The pin page hears of each tick of the pin watch that saw the pointer move.
        self.app.driver.execute("""
            window.__regionReports = 0;
            window.lumvexaHost.listen('pin:pointer-region-changed', () => { window.__regionReports += 1; });""")
        reports = lambda: self.app.driver.execute("return window.__regionReports")
        above = lambda: (lambda order: pin in order and controls in order and order.index(pin) > order.index(controls) and order)(self.stacking())
        # The pointer moves over the picture and over the controls, in turn: every move focuses the
        # pin, which never rises over its controls, not even for a moment.
        with self.sights_of(above) as raised:
            for step in range(16):
                seen = reports()
                xdotool("mousemove", left + 20 + 20 * step, top - 60 if step % 2 else top + tall // 2)
                wait_until(lambda: reports() > seen, what="the pin watch to see the pointer move")
        self.assertEqual(raised, [])

    def test_the_edge_band_resizes_keeping_the_shape(self):
        pin = self.pin(400, 300, "--position", "top-left")
        x, y, width, height = place(pin)
        self.hover(x + width - 3, y + height // 2)
        self.drag((x + width - 3, y + height // 2), (1, 0), until=lambda: place(pin)[2] >= width + 60)
        wider = wait_until(lambda: place(pin) if place(pin)[3] > height else None, what="the height to follow")
        self.assertEqual(wider[:2], (x, y))  # the left and top edges stay
        self.assertAlmostEqual(wider[2] / wider[3], width / height, delta=0.01)

        # The bottom-left corner: the top-right corner stays.
        x, y, width, height = wider
        self.hover(x + 2, y + height - 2)
        self.drag((x + 2, y + height - 2), (1, -1), until=lambda: place(pin)[2] <= width - 60)
        smaller = wait_until(lambda: place(pin) if place(pin)[3] < height else None, what="the height to follow")
        self.assertAlmostEqual(smaller[0] + smaller[2], x + width, delta=1)
        self.assertEqual(smaller[1], y)
        self.assertAlmostEqual(smaller[2] / smaller[3], width / height, delta=0.01)

    def test_controls_show_for_a_pointer_that_came_before_them(self):
        # The controls window comes a moment after its pin: a pointer that entered the pin as soon as
        # it showed gets them once they are ready, without moving again.
        x, y, width, height = place(self.pin(400, 300, "--position", "top-left"))
        xdotool("mousemove", x + width // 2, y + height // 2)
        wait_until(self.shown_controls, what="the controls of the pin under the pointer")
        # With the application busy, a pointer that entered at once and moves on inside the pin. (A
        # pointer at rest could see them shown and hidden again as idle within one late turn of the
        # main loop, and never on the screen.)
        self.leave()
        with one_busy_processor(self.app.app_pid):
            x, y, width, height = place(self.pin(400, 300, "--position", "top-right"))
            self.move_over(x + width // 2, y + height // 2)

    def test_a_pin_that_another_window_covered_shows_its_picture_again(self):
        if self.window_manager:
            self.skipTest("a window manager keeps the pin above the windows that could cover it")
        # As the machine chooses (without a GPU: no compositing), and with compositing, as with a GPU.
        for rendering in ({}, {"WEBKIT_DISABLE_COMPOSITING_MODE": "0"}):
            with self.subTest(rendering=rendering):
                if rendering:
                    self.app.stop_processes()
                    self.app = self.start_app(env={**ENGLISH, **rendering}, root=self.root)
                pin = self.pin(400, 300, "--position", "top-left")
                x, y, width, height = place(pin)
                inside = (x + 20, y + 20, width - 40, height - 40)  # clear of the edge band
                wait_until(lambda: screen_colours(*inside) == {(200, 40, 40)}, what="the pin's picture on the screen")
                # A window over part of the pin, as a file chooser would be, then gone; the pointer stays away.
                cover = subprocess.Popen(["xmessage", "-geometry", f"300x200+{x + 80}+{y + 80}",
                                          "-bg", "white", "-fg", "white", "a window over the pin"])
                try:
                    wait_until(lambda: (255, 255, 255) in screen_colours(*inside), what="the window over the pin")
                finally:
                    stop_process(cover)
                wait_until(lambda: screen_colours(*inside) == {(200, 40, 40)}, what="the pin's picture again")

    def test_only_the_uppermost_pin_shows_its_controls(self):
        lower = self.pin(400, 300, "--position", "top-left")
        upper = self.pin(300, 200, "--position", "top-left", colour=(40, 40, 200, 255))
        below_lower = place(lower)[1] + place(lower)[3]
        below_upper = place(upper)[1] + place(upper)[3]
        shown_below = lambda: [y for _, y in self.shown_controls()]
        # Over both pins: the controls of the upper one only, from the pointer's arrival on and
        # however it moves there.
        with self.sights_of(lambda: (lambda shown: below_lower in [y for _, y in shown] and shown)(self.shown_controls())) as lower_shown:
            self.hover(150, 120, shown=lambda: shown_below() == [below_upper])
            for step in range(10):
                xdotool("mousemove", 150 + 3 * step, 120)
        self.assertEqual(lower_shown, [])
        # Over the lower pin alone: its controls.
        self.hover(380, 280, shown=lambda: shown_below() == [below_lower])
