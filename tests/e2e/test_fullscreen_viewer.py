"""The full-screen viewers in real windows: opened from the main page, they cover the monitor, step
with the keys and in a slideshow (each step's name, counter and picture together, each picture shown
for an interval, however long it takes to come), report back to the main window and close on Escape,
handing the focus back.

LUMVEXA_UPDATE_SCREENSHOTS=1 also rewrites the viewer's reference screenshots under
ui/tests/fixtures/screenshots."""

import json
import os
import pathlib
import subprocess
import tempfile

from app_steps import SAMPLE_FRAMES, check_slides, open_multi, open_single, played_slides, records, slideshow_folder
from harness import ENGLISH, AppTestCase, WebDriverError, main, screen_size, wait_until, xprop, xwininfo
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

    def test_slideshow_steps_name_counter_and_picture_together_each_for_an_interval(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-slides-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(folder)])
        paths = slideshow_folder(folder)
        app, _, _ = self.start_viewer_app()
        open_single(app, records(paths), mode="loop", running=True, interval=1)
        wait_until(lambda: x_window(app, "Lumvexa Fullscreen"), what="the viewer window")
        app.driver.switch_to_page("fullscreen-viewer")
        app.driver.execute(SAMPLE_FRAMES, ".page-label", ".viewer-filename", ".viewer-canvas")
        # Each slide and the first again: the photograph that takes longer than the interval among them.
        looks = wait_until(lambda: played_slides(app, (5, 5, 5), len(paths)), what="every slide and the first again")
        check_slides(looks, [path.name for path in paths], 1000)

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
