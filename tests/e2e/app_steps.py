"""What end-to-end tests and benchmarks both do with the running application: the settings record a
run starts from, key presses, what Browse shows, choosing Folder Compare's folders, opening the
full-screen viewers, a `lumvexa-cli show` waited for until the application has answered it, and
what a view says and draws from one look to the next, as a slideshow plays.

A benchmark takes these from here, never from a test file."""

import json
import pathlib
import shutil
import subprocess
import time

from harness import APP, CLI, TIMEOUT, wait_until, write_png
from photos import UPSIDE_DOWN

RIGHT = "\ue014"

ACTIVE_NAME = "return document.querySelector('.browse-image-row.active .name')?.textContent ?? null"

# What the canvas shows around its centre when that is a picture (opaque pixels of more than one
# colour), else false.
PAINTED = """
const canvas = document.querySelector('.canvas-area canvas');
const context = canvas?.getContext('2d');
if (!context || canvas.width < 100) return false;
const pixels = [[0, 0], [-20, -20], [20, 20], [-20, 20], [20, -20]].map(([dx, dy]) =>
  [...context.getImageData((canvas.width >> 1) + dx, (canvas.height >> 1) + dy, 1, 1).data]);
return pixels.every((p) => p[3] === 255) && new Set(pixels.map(String)).size > 1 && pixels.join(' ');
"""

# What the openers do, step by step, through the page's bridge: store and send the session, replace
# the window with a hidden one over the calling window's monitor, place it, send the session again.
OPEN_VIEWER = """
const [label, url, title, key, event, session] = arguments;
const host = window.lumvexaHost;
const handOver = () => {
  localStorage.setItem(key, JSON.stringify(session));
  host.emitTo(label, event, session).catch(() => {});
};
(async () => {
  handOver();
  const monitor = (await host.invoke('window:monitor', {})) ?? (await host.invoke('window:primary-monitor', {}));
  const scale = monitor.scaleFactor || 1;
  const rect = { x: Math.round(monitor.x / scale), y: Math.round(monitor.y / scale),
                 width: Math.round(monitor.width / scale), height: Math.round(monitor.height / scale) };
  if (await host.invoke('window:find', { label })) await host.invoke('window:destroy', { label });
  await host.invoke('window:create', { label, url, title, ...rect, decorations: false, resizable: false,
                                      focus: false, skipTaskbar: true, visible: false });
  await host.invoke('window:set-decorations', { label, decorations: false });
  await host.invoke('window:set-position', { label, x: rect.x, y: rect.y });
  await host.invoke('window:set-size', { label, width: rect.width, height: rect.height });
  handOver();
})().then(() => done('ok'), (error) => done(String(error)));
"""


def write_state(root, **settings):
    """The settings record in `root`'s home: `settings` over the legal terms accepted, in English."""
    state = pathlib.Path(root) / "home/.local/share/lumvexa/state.json"
    state.parent.mkdir(parents=True, exist_ok=True)
    state.write_text(json.dumps({"language_mode": "en", "accepted_legal_revision": "2026-07-01", **settings}))


def with_terms_accepted(root):
    """A settings record in `root`'s home with the legal terms accepted, in English, and nothing
    else kept."""
    write_state(root)


def folder_compare_state(root, theme="light"):
    """A settings record in `root`'s home that starts on Folder Compare in `theme`."""
    write_state(root, theme_mode=theme, last_tab="compare")


def press(app, key):
    actions = [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
    app.driver.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})


def choose_folder(app, side, folder):
    """Picks `folder` for a side through its open-folder button and the desktop's chooser, which
    opens at the side's latest history folder."""
    if app.invoke("add_history", {"category": f"compare_{side.lower()}", "folder": str(folder)}) != ("ok", None):
        raise RuntimeError("add_history failed")
    main_window = app.main_window_id()
    # The button is disabled while a side loads: a click then does nothing.
    wait_until(lambda: app.driver.execute(
        "const button = document.querySelector(`button[aria-label='Choose folder ${arguments[0]}']`);"
        " if (!button || button.disabled) return false; button.click(); return true;", side),
        what=f"the button to choose folder {side}")
    chooser = wait_until(lambda: next((w for w in app.window_ids(only_visible=True) if w != main_window), None),
                         what="the folder chooser")
    subprocess.run(["xdotool", "windowfocus", "--sync", str(chooser)], check=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+o"], check=True)
    wait_until(lambda: chooser not in app.window_ids(only_visible=True), what="the chooser to close")


def click_history_entry(app, folder):
    """Clicks `folder` in the open history popup once it is listed. The popup may draw its list
    again while it opens, so the entry is found and clicked in one step."""
    wait_until(lambda: app.driver.execute(
        "const item = [...document.querySelectorAll('.history-item')].find((item) => item.textContent === arguments[0]);"
        " item?.click(); return Boolean(item);",
        str(folder)), what=f"{folder} in the history popup")


def records(paths):
    """The viewer's image records of `paths`."""
    return [{"path": str(path), "filename": path.name} for path in paths]


def open_single(app, images, index=0, session_id="browse-1", **extra):
    session = {"images": images, "currentIndex": index, "mode": "manual", "running": False, "interval": 3,
               "rotationDeg": 0, "flippedHorizontal": False, "flippedVertical": False, "pinMaxEdge": 480,
               "sessionId": session_id, **extra}
    answer = app.driver.execute_async(OPEN_VIEWER, "fullscreen-viewer", "/?view=fullscreen", "Lumvexa Fullscreen",
                                      "lumvexa.fullscreen.session", "fullscreen:session", session)
    assert answer == "ok", answer


def open_multi(app, items):
    answer = app.driver.execute_async(OPEN_VIEWER, "multi-fullscreen-viewer", "/?view=multi-fullscreen",
                                      "Lumvexa Free Compare Fullscreen", "lumvexa.multiFullscreen.session",
                                      "multi-fullscreen:session", {"items": items})
    assert answer == "ok", answer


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


def click_toolbar_button(app, toolbar, label):
    """Clicks the button `label` of the toolbar that the CSS selector `toolbar` finds."""
    app.driver.click(f"{toolbar} button[aria-label='{label}']")


def hover(app, x, y):
    """Moves the pointer to (x, y) in page coordinates, from one pixel beside it: a view that was
    still loading when the pointer came hears of it again."""
    moves = [{"type": "pointerMove", "duration": 0, "x": int(x) + dx, "y": int(y)} for dx in (1, 0)]
    app.driver.command("POST", "/actions", {"actions": [
        {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": moves}]})


def run_cli(app, *args):
    """Runs lumvexa-cli with `args` against `app` and checks that it succeeded."""
    done = subprocess.run([CLI, *map(str, args)], env={**app.environment(), "LUMVEXA_APP_BIN": APP},
                          capture_output=True, text=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise AssertionError(f"lumvexa-cli {args} failed: {done.stdout} {done.stderr}")
    return done


# What a view says and draws, kept in window.__frames whenever it differs from the last look: two
# texts (arguments: their selectors), the colour at the centre of its canvas (the third) and the
# page's time. It looks at every frame and at every change of the page, so that a change is timed
# as the page makes it.
SAMPLE_FRAMES = """
const [first, second, canvasSelector] = arguments;
window.__frames = [];
const text = (selector) => document.querySelector(selector)?.textContent ?? null;
const look = () => {
  const at = performance.now();
  const canvas = document.querySelector(canvasSelector);
  const pixel = canvas && canvas.width > 1
    ? [...canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data].slice(0, 3) : [];
  const frame = [text(first), text(second), pixel.join(',')];
  if (String(frame) !== String(window.__frames.at(-1)?.slice(0, 3))) window.__frames.push([...frame, at]);
};
const everyFrame = () => {
  look();
  requestAnimationFrame(everyFrame);
};
everyFrame();
new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
"""

# A slideshow's pictures, in name order: three of one colour each and, third, a photograph that takes
# a view longer than a one-second interval to show.
SLIDE_COLOURS = {"1-red.png": (220, 40, 40), "2-green.png": (40, 200, 60), "4-blue.png": (40, 60, 220)}
SLOW_SLIDE = "3-upside-down.jpg"


def slideshow_folder(target):
    """Writes the slideshow's pictures into `target`; answers their paths in name order."""
    target = pathlib.Path(target)
    paths = [write_png(target / name, 300, 200, (*rgb, 255)) for name, rgb in SLIDE_COLOURS.items()]
    shutil.copyfile(UPSIDE_DOWN, target / SLOW_SLIDE)
    return sorted([*paths, target / SLOW_SLIDE])


def drawn_slide(pixel, background):
    """The slide whose picture has the colour `pixel` (a sample's "r,g,b") at its centre; None for
    the view's `background` (r, g, b) or nothing drawn."""
    if not pixel:
        return None
    rgb = [int(value) for value in pixel.split(",")]
    distance = lambda colour: sum((a - b) ** 2 for a, b in zip(rgb, colour))
    if distance(background) < 10 ** 2:
        return None
    name = min(SLIDE_COLOURS, key=lambda slide: distance(SLIDE_COLOURS[slide]))
    return name if distance(SLIDE_COLOURS[name]) < 40 ** 2 else SLOW_SLIDE


def played_slides(app, background, steps):
    """The looks that show a slide, as (counter, name, slide, time), once the slideshow has taken
    `steps` steps; else None."""
    looks = [(counter, name, drawn_slide(pixel, background), at)
             for counter, name, pixel, at in app.driver.execute("return window.__frames")]
    looks = [look for look in looks if look[2]]
    taken = sum(1 for before, after in zip(looks, looks[1:]) if before[2] != after[2])
    return looks if taken >= steps else None


def check_slides(looks, names, interval_ms):
    """Raises AssertionError unless every look names and counts the slide it shows, and the slides
    come one after another, each shown for an interval (but the first, seen from some time on)."""
    for counter, name, slide, _ in looks:
        if (counter, name) != (f"{names.index(slide) + 1}/{len(names)}", slide):
            raise AssertionError(f"{counter} {name} over {slide}, in {looks}")
    steps = [(slide, at) for (_, _, slide, at), before in zip(looks, [None, *looks]) if not before or slide != before[2]]
    for place, ((before, at), (after, then)) in enumerate(zip(steps, steps[1:])):
        if names.index(after) != (names.index(before) + 1) % len(names) or (place and then - at < interval_ms * 0.9):
            raise AssertionError(f"{before} for {then - at:.0f} ms, then {after}, in {steps}")
