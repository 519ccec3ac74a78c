"""The full-screen viewers in real windows: opened from the main page, they cover the monitor, step
with the keys, report back to the main window and close on Escape, handing the focus back.

LUMVEXA_UPDATE_SCREENSHOTS=1 also rewrites the viewer's reference screenshots under
ui/tests/fixtures/screenshots."""

import json
import os
import pathlib
import subprocess
import tempfile

from app_steps import open_multi, open_single, records
from harness import ENGLISH, AppTestCase, WebDriverError, main, screen_size, wait_until, write_png, xprop, xwininfo
from photos import photo_folder

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCREENSHOTS = ROOT / "ui/tests/fixtures/screenshots"
CHINESE = {"LANG": "zh_CN.UTF-8", "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""}
ESCAPE = "\ue00c"
RIGHT = "\ue014"
LEFT = "\ue012"

COLLECT_REPORTS = """
window.__reports = [];
for (const event of ['fullscreen:index', 'fullscreen:playback'])
  window.lumvexaHost.listen(event, (payload) => window.__reports.push([event, payload]));
"""

# Each frame, what the viewer says and draws: the counter, the name and the colour at the canvas's
# centre, kept whenever one of them changed.
SAMPLE_FRAMES = """
window.__frames = [];
const sample = () => {
  const canvas = document.querySelector('.viewer-canvas');
  const pixel = canvas && canvas.width > 1
    ? [...canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data].slice(0, 3) : [];
  const frame = [document.querySelector('.page-label')?.textContent, document.querySelector('.viewer-filename')?.textContent,
                 pixel.join(',')];
  if (String(frame) !== String(window.__frames.at(-1))) window.__frames.push(frame);
  requestAnimationFrame(sample);
};
requestAnimationFrame(sample);
"""


def press(app, *keys):
    """Presses `keys` one after another; the window may close under the last one."""
    actions = []
    for key in keys:
        actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
    try:
        app.driver.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
    except WebDriverError as failure:
        if keys[-1] != ESCAPE or "no such window" not in str(failure):
            raise


def x_window(app, title):
    """The visible X window of the application with this title, or None."""
    for window in app.window_ids(only_visible=True):
        if xprop(window, "WM_NAME").endswith(f'"{title}"'):
            return window
    return None


def focused_window():
    return int(subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip() or 0)


class FullscreenViewer(AppTestCase):
    def setUp(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-photos-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(folder)])
        self.photos = photo_folder(folder, large=False)

    def start_viewer_app(self, env=ENGLISH):
        app = self.start_app(env=env)
        main_window = app.main_window_id()
        subprocess.run(["xdotool", "windowfocus", "--sync", str(main_window)], check=False)
        main_handle = app.driver.command("GET", "/window")
        return app, main_window, main_handle

    def test_single_viewer_covers_the_monitor_steps_and_hands_back(self):
        app, main_window, main_handle = self.start_viewer_app()
        app.driver.execute(COLLECT_REPORTS)
        open_single(app, records(self.photos))

        viewer = wait_until(lambda: x_window(app, "Lumvexa Fullscreen"), what="the viewer window")
        width, height = screen_size()
        wait_until(lambda: xwininfo(viewer) | {"map_state": ""} == {"x": 0, "y": 0, "width": width, "height": height,
                                                                    "map_state": ""}, what="the viewer to cover the monitor")
        self.assertEqual(xwininfo(viewer)["map_state"], "IsViewable")
        wait_until(lambda: focused_window() == viewer, what="the viewer to take the focus")

        app.driver.switch_to_page("fullscreen-viewer")
        label = "return document.querySelector('.page-label')?.textContent"
        wait_until(lambda: app.driver.execute(label) == "1/3", what="the first image")
        wait_until(lambda: app.driver.execute(
            "return getComputedStyle(document.querySelector('.fullscreen-viewer')).backgroundColor") == "rgb(5, 5, 5)")
        press(app, RIGHT, RIGHT)
        wait_until(lambda: app.driver.execute(label) == "3/3", what="two steps")
        app.driver.watch_status_texts()
        press(app, RIGHT)
        wait_until(lambda: "Already at the last image" in app.driver.status_texts(), what="the last-image toast")
        press(app, LEFT, ESCAPE)

        wait_until(lambda: x_window(app, "Lumvexa Fullscreen") is None, what="the viewer to close")
        wait_until(lambda: focused_window() == main_window, what="the focus back on the main window")
        app.driver.command("POST", "/window", {"handle": main_handle})
        reports = []

        def indexes():
            return [payload["index"] for event, payload in reports if event == "fullscreen:index"]

        def closed():
            reports[:] = app.driver.execute("return window.__reports")
            return indexes()[-4:] == [1, 2, 1, 1]  # three steps, the close
        try:
            wait_until(closed, what="the reports")
        except TimeoutError:
            self.fail(f"the reports of three steps and the close, not {reports}")
        # The session also comes by event, however late the page starts listening, and is reported too.
        self.assertEqual(indexes(), [0, 1, 2, 1, 1])
        last = [payload for event, payload in reports if event == "fullscreen:index"][-1]
        self.assertEqual(last, {"index": 1, "path": str(self.photos[1]), "sessionId": "browse-1"})
        self.assertIn(["fullscreen:playback", {"mode": "manual", "running": False, "interval": 3,
                                               "sessionId": "browse-1"}], reports)

    def test_slideshow_steps_name_counter_and_picture_together(self):
        colours = {"1-red.png": (220, 40, 40), "2-green.png": (40, 200, 60), "3-blue.png": (40, 60, 220)}
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-slides-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(folder)])
        paths = [write_png(folder / name, 300, 200, (*rgb, 255)) for name, rgb in colours.items()]
        app, _, _ = self.start_viewer_app()
        open_single(app, records(paths), mode="loop", running=True, interval=1)
        wait_until(lambda: x_window(app, "Lumvexa Fullscreen"), what="the viewer window")
        app.driver.switch_to_page("fullscreen-viewer")
        app.driver.execute(SAMPLE_FRAMES)

        def painted():
            """The frames that show a picture, once the slideshow has shown each one and come back."""
            frames = [frame for frame in app.driver.execute("return window.__frames") if frame[2] not in ("", "5,5,5")]
            names = [name for _, name, _ in frames]
            steps = [name for at, name in enumerate(names) if at == 0 or name != names[at - 1]]
            return frames if len(steps) > len(colours) else None
        frames = wait_until(painted, what="every picture of the slideshow and the first again")

        def drawn(pixel):
            """The picture whose colour is nearest to the pixel."""
            rgb = [int(value) for value in pixel.split(",")]
            return min(colours, key=lambda name: sum((a - b) ** 2 for a, b in zip(rgb, colours[name])))
        names = list(colours)
        for label, name, pixel in frames:
            picture = drawn(pixel)
            self.assertEqual((label, name), (f"{names.index(picture) + 1}/3", picture), f"a frame of {frames}")

    def test_browse_follows_its_own_viewer_and_no_other(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(root)])
        state = root / "home/.local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({"language_mode": "en", "accepted_legal_revision": "2026-07-01"}))
        app = self.start_app(str(self.photos[0]), env=ENGLISH, root=root)
        active = "return document.querySelector('.browse-image-row.active .name')?.textContent ?? null"
        wait_until(lambda: app.driver.execute(active) == self.photos[0].name, what="the launched image in Browse")
        main_handle = app.driver.command("GET", "/window")
        label = "return document.querySelector('.page-label')?.textContent"

        # Browse's own viewer: two steps, then Escape hands the position back.
        wait_until(lambda: app.driver.execute(
            "const b = document.querySelector(`button[aria-label='Enter fullscreen viewer']`);"
            "return b && !b.disabled && (b.click(), true)"), what="the full-screen button")
        wait_until(lambda: x_window(app, "Lumvexa Fullscreen"), what="the viewer window")
        app.driver.switch_to_page("fullscreen-viewer")
        wait_until(lambda: app.driver.execute(label) == "1/3", what="the viewer at the first image")
        press(app, RIGHT, RIGHT)
        wait_until(lambda: app.driver.execute(label) == "3/3", what="two steps")
        press(app, ESCAPE)
        wait_until(lambda: x_window(app, "Lumvexa Fullscreen") is None, what="the viewer to close")
        app.driver.command("POST", "/window", {"handle": main_handle})
        wait_until(lambda: app.driver.execute(active) == self.photos[2].name, what="Browse to follow the viewer")

        # A viewer that another view opened steps and closes; Browse stays where it was.
        app.driver.execute(COLLECT_REPORTS)
        open_single(app, records(self.photos), index=0, session_id="compare-1", simple=True)
        wait_until(lambda: x_window(app, "Lumvexa Fullscreen"), what="the other viewer")
        app.driver.switch_to_page("fullscreen-viewer")
        wait_until(lambda: app.driver.execute(label) == "1/3", what="the other viewer at the first image")
        press(app, RIGHT)
        wait_until(lambda: app.driver.execute(label) == "2/3", what="one step")
        press(app, ESCAPE)
        wait_until(lambda: x_window(app, "Lumvexa Fullscreen") is None, what="the other viewer to close")
        app.driver.command("POST", "/window", {"handle": main_handle})
        # Browse has heard the reports of the other viewer once this page has: its session, the step, the close.
        wait_until(lambda: app.driver.execute(
            "return window.__reports.filter(([e, p]) => e === 'fullscreen:index' && p.sessionId === 'compare-1').length >= 3"),
            what="the other viewer's reports")
        self.assertEqual(app.driver.execute(active), self.photos[2].name)
        self.assertIn("3/3", app.driver.execute("return document.body.innerText"))

    def test_opening_again_replaces_the_window(self):
        app, _, _ = self.start_viewer_app()
        open_single(app, records(self.photos), session_id="first")
        first = wait_until(lambda: x_window(app, "Lumvexa Fullscreen"), what="the first viewer")
        open_single(app, records(self.photos[:2]), index=1, session_id="second")
        second = wait_until(lambda: (x_window(app, "Lumvexa Fullscreen") or first) != first and
                            x_window(app, "Lumvexa Fullscreen"), what="a new viewer window")
        self.assertNotEqual(first, second)
        app.driver.switch_to_page("fullscreen-viewer")
        wait_until(lambda: app.driver.execute("return document.querySelector('.page-label')?.textContent") == "2/2",
                   what="the newest session")

    def test_multi_viewer_shows_every_image_and_closes_on_escape(self):
        app, main_window, _ = self.start_viewer_app()
        open_multi(app, [{"id": f"i{i}", "path": str(path), "filename": path.name, "content_signature": ""}
                         for i, path in enumerate(self.photos)])
        viewer = wait_until(lambda: x_window(app, "Lumvexa Free Compare Fullscreen"), what="the multi viewer")
        width, height = screen_size()
        wait_until(lambda: (xwininfo(viewer)["width"], xwininfo(viewer)["height"]) == (width, height),
                   what="the multi viewer to cover the monitor")
        app.driver.switch_to_page("multi-fullscreen-viewer")
        wait_until(lambda: app.driver.execute(
            "return document.querySelectorAll('.multi-fullscreen-cell.loaded').length") == 3, what="three images")
        widths = "return [...document.querySelectorAll('.multi-fullscreen-cell img')].map((i) => i.offsetWidth)"
        fitted = app.driver.execute(widths)
        app.driver.execute("document.querySelector('button[aria-label=\"Zoom all in\"]').click()")
        zoomed = wait_until(lambda: (lambda now: now if now != fitted else None)(app.driver.execute(widths)),
                            what="every image zoomed")
        for before, after in zip(fitted, zoomed):
            self.assertAlmostEqual(after / before, 1.12, delta=0.01)
        press(app, ESCAPE)
        wait_until(lambda: x_window(app, "Lumvexa Free Compare Fullscreen") is None, what="the multi viewer to close")
        wait_until(lambda: focused_window() == main_window, what="the focus back on the main window")

    def test_reference_screenshots(self):
        """Rewrites the reference pictures of the viewer when asked to."""
        if os.environ.get("LUMVEXA_UPDATE_SCREENSHOTS") != "1":
            self.skipTest("LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the reference screenshots")
        for env, language, expected in ((ENGLISH, "en", "Exit fullscreen, or press Esc"),
                                        (CHINESE, "zh-Hans", "退出全屏，或按 Esc")):
            app, _, _ = self.start_viewer_app(env)
            app.driver.execute(COLLECT_REPORTS)
            # The drawing keeps the pictures small where a photograph would not.
            open_single(app, records(self.photos), index=2, mode="loop", running=False, interval=5)
            wait_until(lambda: x_window(app, "Lumvexa Fullscreen"), what="the viewer window")
            # The session by event, which hides the bar, has come once the viewer reports it.
            wait_until(lambda: app.driver.execute("return window.__reports.length > 0"), what="the session by event")
            app.driver.switch_to_page("fullscreen-viewer")
            wait_until(lambda: app.driver.execute(
                "return document.querySelector('.page-label')?.textContent") == "3/3", what="the session")
            for theme in ("light", "dark"):
                app.driver.execute(f"document.documentElement.dataset.theme = '{theme}'")
                self.assertTrue(app.driver.execute(
                    "return [...document.querySelectorAll('.viewer-controls [aria-label]')]"
                    ".some((b) => b.getAttribute('aria-label') === arguments[0])", expected))
                # The session by event hides the bar too: open the popup until it stays.
                wait_until(lambda: app.driver.execute_async("""
                    const bar = document.querySelector('.viewer-controls');
                    bar.dispatchEvent(new PointerEvent('pointerenter'));
                    if (!bar.querySelector('.playback-popup')) bar.querySelector('.playback-wrapper button').click();
                    setTimeout(() => requestAnimationFrame(() => done(!!bar.querySelector('.playback-popup'))), 1500);"""),
                           what="the playback popup")
                target = SCREENSHOTS / f"viewer-{theme}-{language}.png"
                target.write_bytes(app.driver.screenshot_png())
                # Half size and a palette keep the committed pictures small.
                subprocess.run(["convert", str(target), "-resize", "50%", "-colors", "128", str(target)], check=True)
            app.stop()


if __name__ == "__main__":
    main()
