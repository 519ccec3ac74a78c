"""The interface outlives its web process: killed with SIGKILL, every window's page is loaded again
and a lumvexa-cli request sent meanwhile runs once the main page is back, while one the page was
carrying out is answered as interrupted; Browse comes back at the
same folder, picture and zoom, Folder Compare at the same folders, pair, mode and figure, Free
Compare with the same tiles and the full-screen viewer at the picture and zoom it showed; killed
again soon after, a native message waits for the user to reload."""

import json
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile

from app_steps import open_single, records, show_and_wait, with_terms_accepted
from harness import APP, CLI, ENGLISH, TIMEOUT, AppTestCase, main, wait_until, write_png, xprop
from photos import photo_folder
from test_automation_answers import HOLD_ANSWERS
from test_automation_executor import SHOWN
from test_free_compare import painted


# What Browse and Folder Compare show, as the user reads it.
VIEW = r"""
const text = (selector) => document.querySelector(selector)?.textContent.trim() ?? null;
return {
  folder: text('.folder-header .folder-name'),
  picture: text('.browse-image-row.active .name'),
  scale: text('.scale'),
  pair: text('.pair-text'),
  mode: document.querySelector('.compare-toolbar select')?.value ?? null,
  figure: text('.similarity'),
};"""


def cli(app, *args):
    done = subprocess.run([CLI, *map(str, args)], env={**app.environment(), "LUMVEXA_APP_BIN": APP},
                          capture_output=True, text=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise AssertionError(f"lumvexa-cli {args[0]} failed: {done.stdout} {done.stderr}")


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

    def test_a_request_the_lost_page_was_carrying_out_is_answered_as_interrupted(self):
        self.app.driver.execute(HOLD_ANSWERS)
        tool = subprocess.Popen([CLI, "--json", "show", "--folder", str(self.photos[0].parent)],
                                env={**self.app.environment(), "LUMVEXA_APP_BIN": APP},
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(tool.kill)
        wait_until(lambda: self.app.driver.execute("return window.__heldAnswers") == 1, what="the page busy with the request")
        self.kill_web_processes()
        stdout, stderr = tool.communicate(timeout=TIMEOUT)
        self.assertEqual(tool.returncode, 1, (stdout, stderr))
        result = json.loads(stdout)
        self.assertEqual((result["ok"], result["error_code"], result["message"]),
                         (False, "request_interrupted", "Lumvexa's window stopped before the request could finish."))
        self.assertEqual(list((self.root / "cache/automation-requests").glob("*.held")), [])

    def view(self):
        return self.app.driver.execute(VIEW)

    def click(self, selector):
        self.app.driver.click(selector)

    def press(self, key):
        self.app.driver.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})

    def kill_and_wait_for(self, view, keys):
        """Kills the web process and waits until the reloaded page shows `view` again in `keys`."""
        self.kill_and_wait_until(lambda: {key: self.view()[key] for key in keys}, {key: view[key] for key in keys})

    def kill_and_wait_until(self, shown, wanted):
        """Kills the web process and waits until the reloaded page's `shown()` is `wanted` again."""
        # The page keeps its view as it changes, before this answer: the bridge keeps the order.
        self.assertEqual(self.app.invoke("focus_app_process"), ("ok", None))
        self.kill_web_processes()
        self.app.reattach()
        try:
            wait_until(lambda: shown() == wanted, what=f"{wanted} shown again")
        except TimeoutError:
            raise AssertionError(f"{shown()} instead of {wanted}") from None

    def test_browse_comes_back_at_the_same_folder_picture_and_zoom(self):
        self.show_photo(self.photos[1])
        self.shown(self.photos[1])
        wait_until(lambda: self.view()["scale"] not in (None, "100%"), what="the picture fitted")
        fitted = self.view()["scale"]
        for _ in range(3):
            self.click("button[aria-label='Zoom in']")
        view = wait_until(lambda: (lambda v: v if v["scale"] != fitted else None)(self.view()), what="the zoom")
        self.assertEqual((view["folder"], view["picture"]), (self.photos[1].parent.name, self.photos[1].name))

        self.kill_and_wait_for(view, ("folder", "picture", "scale"))
        self.assertIsNone(self.reload_message())

    def test_folder_compare_comes_back_at_the_same_pair_mode_and_figure(self):
        a = self.photos[0].parent
        b = self.root / "photos B"
        shutil.copytree(a, b)
        subprocess.run(["convert", str(b / self.photos[1].name), "-fill", "red", "-draw", "rectangle 10,10 200,150",
                        str(b / self.photos[1].name)], check=True)
        cli(self.app, "dir-compare", "--a-dir", a, "--b-dir", b, "--mode", "difference")
        wait_until(lambda: self.view()["pair"] == f"A 1/{len(self.photos)} / B 1/{len(self.photos)}", what="both folders")
        self.press("\ue014")
        view = wait_until(lambda: (lambda v: v if v["pair"].startswith("A 2/") and "%" in (v["figure"] or "")
                                   and not v["figure"].startswith("Similarity 100.0%") else None)(self.view()),
                          what="the second pair's figure")
        self.assertEqual(view["mode"], "difference")

        self.kill_and_wait_for(view, ("pair", "mode", "figure"))

    def test_free_compare_comes_back_with_the_same_tiles(self):
        cli(self.app, "board", "--images", *self.photos, "--replace")
        names = [tile["name"] for tile in painted(self.app, len(self.photos))]
        self.assertEqual(names, [photo.name for photo in self.photos])

        self.kill_and_wait_until(lambda: [tile["name"] for tile in painted(self.app, len(self.photos))], names)

    def test_the_full_screen_viewer_comes_back_at_the_picture_and_zoom_it_showed(self):
        colours = [(220, 40, 40), (40, 200, 60), (40, 60, 220)]
        slides = [write_png(self.root / "slides" / f"{at}.png", 400, 300, (*rgb, 255)) for at, rgb in enumerate(colours, 1)]
        open_single(self.app, records(slides))
        self.app.driver.switch_to_page("fullscreen-viewer")
        # The counter, and the colours at the canvas's centre and 300 px left of it: the picture fills
        # the screen's height when fitted, and leaves that point dark at its actual size.
        view = """
            const canvas = document.querySelector('.viewer-canvas');
            const pixel = (x) => canvas.width > 1 ? [...canvas.getContext('2d').getImageData(x, canvas.height >> 1, 1, 1).data].slice(0, 3) : [];
            return [document.querySelector('.page-label')?.textContent, pixel(canvas.width >> 1), pixel((canvas.width >> 1) - 300)];"""
        wait_until(lambda: self.app.driver.execute(view)[0] == "1/3", what="the first picture")
        self.press("\ue014")
        self.press("\ue014")
        wait_until(lambda: self.app.driver.execute(view) == ["3/3", list(colours[2]), list(colours[2])], what="the last picture")
        self.press("1")
        shown = ["3/3", list(colours[2]), [5, 5, 5]]
        wait_until(lambda: self.app.driver.execute(view) == shown, what="the last picture at its actual size")

        self.kill_and_wait_until(lambda: self.app.driver.switch_to_page("fullscreen-viewer") and self.app.driver.execute(view),
                                 shown)

    def test_a_normal_start_shows_no_kept_view(self):
        self.show_photo(self.photos[1])
        self.shown(self.photos[1])
        self.app.stop()
        self.app = self.start_app(env=ENGLISH, root=self.root)
        self.assertIsNone(self.app.driver.execute(
            "return window.lumvexaHost.invoke('window:take-view', {})"))

    def test_a_page_that_dies_again_soon_waits_for_the_reload_message(self):
        self.kill_web_processes()
        self.app.reattach()
        self.kill_web_processes()
        message = wait_until(self.reload_message, what="the reload message")
        # A request sent meanwhile is held: the tool says why, and it runs once the pages are back.
        held = subprocess.run([CLI, "--json", "show", "--folder", str(self.photos[1].parent), "--select", self.photos[1].name],
                              env={**self.app.environment(), "LUMVEXA_APP_BIN": APP}, capture_output=True, text=True,
                              timeout=TIMEOUT)
        self.assertEqual(held.returncode, 1, (held.stdout, held.stderr))
        result = json.loads(held.stdout)
        self.assertEqual(result["error_code"], "request_held_for_reload")
        self.assertTrue(result["message"].startswith(
            "Lumvexa is waiting for its windows to be reloaded; the request will run once they are."), result["message"])
        subprocess.run(["xdotool", "windowfocus", "--sync", str(message), "key", "Return"], check=True)
        wait_until(lambda: self.reload_message() is None, what="the message gone")
        self.app.reattach()
        self.shown(self.photos[1])
        self.show_photo(self.photos[2])
        self.app.reattach()
        self.shown(self.photos[2])


if __name__ == "__main__":
    main()
