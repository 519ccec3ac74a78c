"""Browse in the real window with real photographs: an image given at launch is shown, the keys step,
the remembered image comes back from "Recent folders" after a restart, a recent folder that is gone
says so, the folder panel closes once the pointer leaves it, a saved rotation changes the file on
disk and keeps its colour profile and EXIF (through a link, after asking with the link's real
target), a file changed on disk since it was shown is reloaded instead of saved, a file that does
not decode shows its failure instead of a picture and none of it over the next file, and the
slideshow steps once per interval until paused, also after the full-screen viewer, each step's name,
counter and picture together and each picture shown for an interval, however long it takes to come."""

import datetime
import json
import pathlib
import shutil
import subprocess
import tempfile

import photos
from app_steps import (ACTIVE_NAME, PAINTED, RIGHT, SAMPLE_FRAMES, check_slides, click_history_entry, played_slides, press,
                       slideshow_folder)
from harness import ENGLISH, AppTestCase, WebDriverError, holds_for, main, wait_until

SPACE = "\ue00d"
ESCAPE = "\ue00c"

# Keeps every image the list selects from now on, with the page's time of the step, in
# window.__steps: a busy machine may take longer than an interval between two looks.
RECORD_STEPS = """
window.__steps = [];
const note = () => {
  const name = document.querySelector('.browse-image-row.active .name')?.textContent;
  if (name && name !== window.__steps.at(-1)?.[0]) window.__steps.push([name, performance.now()]);
};
new MutationObserver(note).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
note();
"""
ACTIVE_ROW = "return document.querySelector('.browse-image-row.active')?.textContent ?? ''"
PLAY_TITLE = "return document.querySelectorAll('.playback-control-group button')[1].getAttribute('aria-label')"



def middle(app, selector):
    """The middle of the element's box, in the page's coordinates."""
    return app.driver.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                              " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];", selector)


def pointer(app, *steps):
    """Moves the real pointer through `steps`, each a point to move to or "click"."""
    actions = []
    for step in steps:
        if step == "click":
            actions += [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        else:
            actions.append({"type": "pointerMove", "origin": "viewport", "x": step[0], "y": step[1], "duration": 0})
    app.driver.command("POST", "/actions", {"actions": [
        {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}]})


def exiftool_bytes(path, tag):
    """The binary value of one tag (such as "-ICC_Profile"); empty when the file has none."""
    return subprocess.run(["exiftool", "-b", tag, str(path)], capture_output=True, check=True).stdout


def exif_facts(path):
    """What a photograph's EXIF says of it beside its pixels: orientation, date, camera, place."""
    tags = ["Orientation", "DateTimeOriginal", "Make", "Model", "GPSLatitude", "GPSLongitude"]
    facts = json.loads(subprocess.run(["exiftool", "-j", "-n", *(f"-EXIF:{tag}" for tag in tags), str(path)],
                                      capture_output=True, text=True, check=True).stdout)[0]
    return {tag: facts.get(tag) for tag in tags}


def seen_colour(path):
    """The mean red, green and blue of a picture as it is seen: its pixels converted to sRGB by its
    colour profile."""
    with tempfile.TemporaryDirectory() as folder:
        converted, stats = pathlib.Path(folder) / "seen.v", pathlib.Path(folder) / "stats.csv"
        subprocess.run(["vips", "icc_transform", str(path), str(converted), "srgb", "--embedded"], check=True)
        subprocess.run(["vips", "stats", str(converted), str(stats)], check=True)
        # One row for all bands, then one per band; the mean is the fifth column.
        return [float(row.split("\t")[4]) for row in stats.read_text().splitlines()[1:4]]


def shown_size(path):
    """Width and height as the photograph is shown, its EXIF orientation applied."""
    width, height, orientation = subprocess.run(
        ["identify", "-format", "%w %h %[orientation]", str(path)], capture_output=True, text=True, check=True
    ).stdout.split()
    turned = orientation in ("LeftTop", "RightTop", "RightBottom", "LeftBottom")
    return (int(height), int(width)) if turned else (int(width), int(height))


class Browse(AppTestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-browse-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        state = self.root / "home/.local/share/lumvexa/state.json"
        state.parent.mkdir(parents=True)
        state.write_text(json.dumps({"language_mode": "en", "accepted_legal_revision": "2026-07-01"}))
        self.photos = photos.photo_folder(self.root / "photos 相册")
        self.copied_on = datetime.date.today()

    def start(self, *args):
        return self.start_app(*map(str, args), env=ENGLISH, root=self.root)

    def remember(self, folder):
        """Makes `folder` the one recent folder of Browse."""
        history = self.root / "home/.local/share/lumvexa/history.json"
        history.write_text(json.dumps({"single_folder_history": [{"folder": str(folder)}],
                                       "compare_a_history": [], "compare_b_history": []}))

    def open_recent(self, app, folder):
        """Opens `folder` from "Recent folders" once the page shows the button."""
        button = "button[aria-label='Recent folders']"
        wait_until(lambda: app.driver.execute("return document.querySelector(arguments[0]) !== null", button),
                   what="the Recent folders button")
        app.driver.click(button)
        click_history_entry(app, folder)

    def play_loop_every_second(self, app):
        """Chooses loop playback at one image a second in the playback popover."""
        app.driver.click(".playback-wrapper button")
        wait_until(lambda: app.driver.execute("return document.querySelectorAll('.playback-mode').length === 3"),
                   what="the playback popover")
        app.driver.execute("document.querySelectorAll('.playback-mode')[2].click()")  # Loop
        app.driver.execute("document.querySelector('.playback-interval').click()")  # 1s
        self.assertEqual(app.driver.execute(PLAY_TITLE), "Pause playback, or press Space")

    def wait_shown(self, app, name, before=None):
        """Waits for `name` to be selected and a picture other than `before` painted; answers the picture."""
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == name, what=f"{name} selected")
        return wait_until(lambda: (app.driver.execute(PAINTED) or before) != before, what=f"{name} painted")

    def test_launch_step_restart_and_recent_folders(self):
        names = [path.name for path in self.photos]
        app = self.start(self.photos[1])
        picture = self.wait_shown(app, names[1])
        self.assertIn(f"2/{len(names)}", app.driver.execute("return document.body.innerText"))
        # The copies were changed today, which the row says in the interface's language.
        row = app.driver.text_of(".browse-image-row.active")
        self.assertNotIn("今天", row)
        if datetime.date.today() == self.copied_on:
            self.assertIn("Modified Today ", row)

        press(app, RIGHT)
        picture = self.wait_shown(app, names[2], picture)
        press(app, RIGHT)
        self.wait_shown(app, names[3], picture)
        app.stop_processes()

        app = self.start()
        wait_until(lambda: "Click to choose a folder" in app.driver.execute("return document.body.innerText"),
                   what="the empty Browse view")
        self.open_recent(app, self.photos[0].parent)
        self.wait_shown(app, names[3])

    def test_a_recent_folder_that_is_gone_says_so(self):
        gone = self.root / "holiday 2019"
        self.remember(gone)
        app = self.start()
        self.open_recent(app, gone)
        said = "The folder “holiday 2019” no longer exists."
        wait_until(lambda: said in app.driver.execute("return document.querySelector('.canvas-area').innerText"),
                   what="the canvas to say the folder is gone")
        self.assertIn(said, app.driver.execute("return document.querySelector('.list-empty').innerText"))
        self.assertNotIn("No images in the current folder", app.driver.execute("return document.body.innerText"))
        # The history forgets a folder that is gone.
        wait_until(lambda: app.invoke("get_history")[1]["single_folder_history"] == [], what="the history without the folder")
        app.driver.click("button[aria-label='Recent folders']")
        wait_until(lambda: "No recent folders" in app.driver.execute("return document.body.innerText"),
                   what="the popup without the folder")

    def test_the_folder_panel_closes_when_the_pointer_leaves_it(self):
        shutil.copytree(self.photos[0].parent, self.photos[0].parent / "sub 1")
        self.remember(self.photos[0].parent)
        app = self.start()
        self.open_recent(app, self.photos[0].parent)
        self.wait_shown(app, self.photos[0].name)
        pointer(app, middle(app, ".folder-button"), "click")
        row = ".folder-panel .entry-name"
        wait_until(lambda: app.driver.text_of(row) == "sub 1",
                   what="sub 1 in the panel")
        pointer(app, middle(app, row), "click")
        wait_until(lambda: app.driver.text_of(".folder-name") == "sub 1",
                   what="sub 1 opened")
        panel = "return document.querySelector('.folder-panel') !== null"
        self.assertTrue(app.driver.execute(panel), "the panel stays while the pointer is on it")
        pointer(app, middle(app, ".canvas-area"))
        wait_until(lambda: not app.driver.execute(panel), what="the panel to close")

    def rotate_and_save(self, app):
        """Turns the picture shown a quarter clockwise and asks to save it."""
        app.driver.click("button[aria-label='Rotate 90° clockwise']")
        wait_until(lambda: app.driver.execute(
            "return document.querySelector(\"button[aria-label='Save rotation/flip to image file']\")?.disabled === false"),
            what="save enabled")
        app.driver.click("button[aria-label='Save rotation/flip to image file']")

    def test_rotate_and_save_changes_the_file_and_keeps_its_colours_and_data(self):
        # A camera photograph (EXIF orientation 3, a thumbnail, GPS) in Display P3, as phones write them.
        photo = self.photos[2]
        subprocess.run(["vips", "icc_transform", str(photo), f"{photo}.p3.jpg[Q=95]", "p3", "--embedded"], check=True)
        pathlib.Path(f"{photo}.p3.jpg").replace(photo)
        width, height = shown_size(photo)
        before = exif_facts(photo)
        self.assertEqual(before["Orientation"], 3)
        self.assertTrue(exiftool_bytes(photo, "-ThumbnailImage"))
        profile, colour = exiftool_bytes(photo, "-ICC_Profile"), seen_colour(photo)
        app = self.start(photo)
        self.wait_shown(app, photo.name)
        self.rotate_and_save(app)
        wait_until(lambda: "Image saved" in app.driver.execute("return document.body.innerText"), what="Image saved")
        self.assertEqual(shown_size(photo), (height, width))
        self.assertEqual(exif_facts(photo), {**before, "Orientation": 1})
        self.assertEqual(exiftool_bytes(photo, "-ICC_Profile"), profile)
        self.assertEqual(exiftool_bytes(photo, "-ThumbnailImage"), b"")
        # Read with its profile, the picture has the colours it had: read as sRGB, its blue differs by 2.5.
        for saved, shown in zip(seen_colour(photo), colour):
            self.assertAlmostEqual(saved, shown, delta=0.5)

    def test_a_file_changed_on_disk_since_it_was_shown_is_reloaded_not_saved(self):
        photo = self.photos[4]
        app = self.start(photo)
        picture = self.wait_shown(app, photo.name)
        # Another program writes another photograph (1280 x 960) in its place.
        shutil.copyfile(self.photos[5], photo)
        replaced = photo.read_bytes()
        self.rotate_and_save(app)
        message = "The file changed on disk since it was shown; it was reloaded and not saved."
        wait_until(lambda: message in app.driver.execute("return document.body.innerText"), what="the refusal")
        self.assertEqual(photo.read_bytes(), replaced)
        self.wait_shown(app, photo.name, before=picture)
        wait_until(lambda: "1280 × 960" in app.driver.execute(ACTIVE_ROW), what="the new size listed")

    def test_saving_through_a_link_asks_in_the_interface_dialog(self):
        target = self.photos[2]
        width, height = shown_size(target)
        link = self.root / "links/linked.jpg"
        link.parent.mkdir()
        # Written relative, through a second link: the question names the file itself.
        (self.root / "via").symlink_to(target.parent)
        link.symlink_to(pathlib.Path("../via") / target.name)
        original = target.read_bytes()
        app = self.start(link)
        self.wait_shown(app, link.name)
        app.driver.click("button[aria-label='Rotate 90° clockwise']")
        for answer in ("Cancel", "Save"):
            wait_until(lambda: app.driver.execute(
                "return document.querySelector(\"button[aria-label='Save rotation/flip to image file']\")?.disabled === false"),
                what="save enabled")
            app.driver.click("button[aria-label='Save rotation/flip to image file']")
            question = app.driver.dialog_text()
            self.assertIn("Save to symlink target?", question)
            self.assertIn(f"it points to: {target.resolve()} ", " ".join(question.split()))
            self.assertIsNone(app.driver.alert_text())
            app.driver.answer_dialog(answer)
            if answer == "Cancel":
                self.assertEqual(target.read_bytes(), original)
        wait_until(lambda: "Image saved" in app.driver.execute("return document.body.innerText"), what="Image saved")
        self.assertEqual(shown_size(target), (height, width))
        self.assertTrue(link.is_symlink())

    def test_a_file_that_fails_shows_its_failure_not_the_previous_picture(self):
        folder = self.root / "mixed"
        folder.mkdir()
        shutil.copyfile(self.photos[4], folder / "a-photo.jpg")
        (folder / "b-broken.jpg").write_bytes(b"no image in here" * 64)
        shutil.copyfile(self.photos[0], folder / "c-photo.jpg")  # 12 megapixels: slow to come
        app = self.start(folder / "a-photo.jpg")
        picture = self.wait_shown(app, "a-photo.jpg")

        press(app, RIGHT)
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == "b-broken.jpg", what="b-broken.jpg selected")
        failure = wait_until(lambda: app.driver.execute(
            "return document.querySelector('.canvas-area [role=alert]')?.innerText"), what="the failure")
        self.assertIn("Cannot show b-broken.jpg", failure)
        self.assertIn("Cannot be decoded", failure)
        wait_until(lambda: not app.driver.execute(PAINTED), what="the previous picture gone")
        # A file given at launch collapses the list; its rows load their metadata once shown.
        app.driver.click("button[aria-label='Expand image list']")
        wait_until(lambda: "Cannot be decoded" in app.driver.execute(
            "return document.querySelector('.browse-image-row.active').textContent"), what="the row to say so")

        # What the canvas says speaks of the file selected, at every look, until the next picture is there.
        app.driver.execute(SAMPLE_FRAMES, ".canvas-area [role=alert]", ".browse-image-row.active .name", ".canvas-area canvas")
        press(app, RIGHT)
        self.wait_shown(app, "c-photo.jpg", picture)
        self.assertIsNone(app.driver.execute("return document.querySelector('.canvas-area [role=alert]')"))
        for note, name, _, _ in app.driver.execute("return window.__frames"):
            self.assertTrue(not note or note.startswith(f"Cannot show {name}"), f"{note} while {name} is selected")

    def test_slideshow_steps_each_interval_until_paused(self):
        names = [path.name for path in self.photos]
        app = self.start(self.photos[0])
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == names[0], what=f"{names[0]} selected")
        app.driver.execute(RECORD_STEPS)
        self.play_loop_every_second(app)

        def steps_after(count, more):
            """Waits for `more` steps after the first `count`; answers the steps."""
            return wait_until(lambda: (steps := app.driver.execute("return window.__steps")) and
                              len(steps) >= count + more and steps, what=f"{more} steps after {count}")

        def assert_one_per_interval(steps):
            for (before, at), (after, then) in zip(steps, steps[1:]):
                self.assertEqual(names.index(after), (names.index(before) + 1) % len(names))
                self.assertGreater(then - at, 900, "two steps within one interval")

        # The first step, then four more: not one step and a stall.
        steps = steps_after(1, 5)
        assert_one_per_interval(steps)

        # Space pauses it, and it stays where it is; Space again plays on, one step per interval.
        press(app, SPACE)
        wait_until(lambda: app.driver.execute(PLAY_TITLE) == "Start playback, or press Space", what="paused")
        paused = len(app.driver.execute("return window.__steps"))
        holds_for(3, lambda: len(app.driver.execute("return window.__steps")) == paused, "the pause")
        press(app, SPACE)
        assert_one_per_interval(steps_after(paused, 3)[paused:])

        # Back from the full-screen viewer, Browse plays on with the viewer's settings.
        main_handle = app.driver.command("GET", "/window")
        app.driver.click("button[aria-label='Enter fullscreen viewer']")
        app.driver.switch_to_page("fullscreen-viewer")
        try:
            press(app, ESCAPE)
        except WebDriverError as failure:  # the window may close under the key
            self.assertIn("no such window", str(failure))
        app.driver.command("POST", "/window", {"handle": main_handle})
        wait_until(lambda: len(app.driver.window_handles()) == 1, what="the viewer to close")
        # The viewer's last report may still move the list once; from then on it is Browse's own step.
        back = len(app.driver.execute("return window.__steps")) + 1
        assert_one_per_interval(steps_after(back, 3)[back:])
        self.assertEqual(app.driver.execute(PLAY_TITLE), "Pause playback, or press Space")

    def test_slideshow_steps_name_counter_and_picture_together_each_for_an_interval(self):
        paths = slideshow_folder(self.root / "slides")
        app = self.start(paths[0])
        wait_until(lambda: app.driver.execute(ACTIVE_NAME) == paths[0].name, what=f"{paths[0].name} selected")
        background = [int(part) for part in app.driver.execute(
            "return getComputedStyle(document.querySelector('.canvas-area')).backgroundColor").strip("rgb()").split(",")]
        app.driver.execute(SAMPLE_FRAMES, ".browse-toolbar .page", ".browse-image-row.active .name", ".canvas-area canvas")
        self.play_loop_every_second(app)
        # Each slide and the first again: the photograph that takes longer than the interval among them.
        looks = wait_until(lambda: played_slides(app, background, len(paths)), what="every slide and the first again")
        check_slides(looks, [path.name for path in paths], 1000)


if __name__ == "__main__":
    main()
