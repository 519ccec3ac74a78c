"""The toolbars of Browse and Folder Compare in a narrow window: at the narrowest width the window
allows, and at its default width, every control of both toolbars lies inside the window where a
click reaches it, and the counters and the similarity figure are in view, in English and in both
Chinese scripts, whose labels differ in width."""

import json
import pathlib
import shutil
import subprocess
import tempfile

from harness import APP, CLI, TIMEOUT, AppTestCase, main, wait_until
from photos import photo_folder
SIZES = ((800, 600), (1280, 800))

# What of a toolbar a click cannot reach or the eye cannot see: each control (and each named text)
# whose middle is outside the window or covered by something else.
UNREACHABLE = """
const [toolbar, texts] = arguments;
const bar = document.querySelector(toolbar);
const reached = (element) => {
  const r = element.getBoundingClientRect();
  if (r.width === 0 || r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) return false;
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return hit !== null && (hit === element || element.contains(hit));
};
const controls = [...bar.querySelectorAll('button, select, input')];
const named = texts.map((selector) => bar.querySelector(selector));
return {
  count: controls.length,
  missing: [...controls, ...named].filter((element) => !element || !reached(element))
    .map((element) => element ? element.getAttribute('aria-label') || element.className || element.tagName : 'absent'),
};
"""


class NarrowToolbars(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.photos = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-toolbar-photos-"))
        cls.a = photo_folder(cls.photos / "A", large=False)
        cls.b = photo_folder(cls.photos / "B", large=False)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.photos, ignore_errors=True)

    def start(self, language):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.addCleanup(shutil.rmtree, root, True)
        state = root / "home/.local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({"language_mode": language, "accepted_legal_revision": "2026-07-01"}))
        return self.start_app(str(self.a[0]), root=root, env={"LANG": "en_US.UTF-8", "LANGUAGE": "", "LC_ALL": ""})

    def resize(self, app, width, height):
        subprocess.run(["xdotool", "windowsize", str(app.main_window_id()), str(width), str(height)], check=True)
        wait_until(lambda: app.driver.execute("return [innerWidth, innerHeight]") == [width, height],
                   what=f"the window at {width} × {height}")

    def check(self, app, toolbar, texts, least):
        for width, height in SIZES:
            self.resize(app, width, height)
            found = app.driver.execute(UNREACHABLE, toolbar, texts)
            self.assertGreaterEqual(found["count"], least, (toolbar, width))
            self.assertEqual(found["missing"], [], (toolbar, width))

    def test_every_control_and_figure_is_in_view(self):
        for language in ("en", "zh-Hans", "zh-Hant"):
            with self.subTest(language=language):
                app = self.start(language)
                count = len(self.a)
                wait_until(lambda: app.driver.execute(
                    "return document.querySelector('.browse-toolbar .page')?.textContent") == f"1/{count}",
                    what="Browse at the first photograph")
                self.check(app, ".browse-toolbar", [".scale", ".page"], 20)

                env = {**app.environment(), "LUMVEXA_APP_BIN": APP}
                done = subprocess.run([CLI, "dir-compare", "--a-dir", str(self.a[0].parent), "--b-dir",
                                       str(self.b[0].parent)], env=env, capture_output=True, text=True,
                                      timeout=TIMEOUT)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                wait_until(lambda: "%" in app.driver.execute(
                    "return document.querySelector('.similarity').textContent"), what="the similarity figure")
                self.check(app, ".compare-toolbar", [".pair-text", ".similarity", ".rgb-readout"], 12)
                app.stop()


if __name__ == "__main__":
    main()
