#!/usr/bin/env python3
"""Browse benchmark, run by hand, beside eog (installed by scripts/install-deps.sh --bench):

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/browse_bench.py

1. The first of a folder of FOLDER_SIZE camera photographs (hard links to the real ones, so every
   file has its own path and thumbnail) is opened with the running application, which opens the
   folder in Browse, on a cold thumbnail cache. Time from starting the opening process to every row
   of the first screenful showing its thumbnail.
2. In a folder of 12-megapixel JPEGs the Right Arrow key steps to the next photograph; the time runs
   until the canvas shows it. p50 and p95 over STEPS steps.
Beside both: eog opening one of the same 12-megapixel JPEGs (launch to its window mapped), median.

--smoke: one run, a folder of ten small photographs and one step (bench/bench_support.py)."""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import display, installed, percentile, smoke_or
import harness
from app_steps import write_state
from photos import LARGE, SMALL, sources

FOLDER_SIZE = smoke_or(int(os.environ.get("FOLDER_SIZE", "10000")), 10)
STEPS = smoke_or(int(os.environ.get("STEPS", "20")), 1)
RUNS = smoke_or(int(os.environ.get("RUNS", "3")), 1)
SETTLE = smoke_or(1.0, 0.2)
GOALS = {"screenful": 1000.0, "step": 150.0}

# Records when the list first holds rows and when every row in view shows a decoded thumbnail.
WATCH_SCREENFUL = r"""
window.__browse = { rows: null, painted: null, count: 0 };
const frame = () => {
  const list = document.querySelector('.image-list');
  const rows = list ? [...list.querySelectorAll('.browse-image-row')] : [];
  const box = list?.getBoundingClientRect();
  const inView = rows.filter((row) => { const r = row.getBoundingClientRect(); return r.bottom > box.top && r.top < box.bottom; });
  if (inView.length > 0 && window.__browse.rows === null) window.__browse.rows = performance.now();
  const shown = (row) => { const image = row.querySelector('.thumbnail img'); return image && image.complete && image.naturalWidth > 0; };
  if (inView.length > 0 && inView.every(shown)) {
    window.__browse.painted = performance.now();
    window.__browse.count = inView.length;
    return;
  }
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""

# Presses Right Arrow and answers the milliseconds until the canvas shows other pixels.
STEP_AND_TIME = r"""
const canvas = document.querySelector('.canvas-area canvas');
const context = canvas.getContext('2d');
const sample = () => [[0, 0], [-40, -30], [40, 30], [-40, 30], [40, -30]].map(([dx, dy]) =>
  Array.from(context.getImageData((canvas.width >> 1) + dx, (canvas.height >> 1) + dy, 1, 1).data).join()).join(' ');
const before = sample();
const started = performance.now();
const frame = () => {
  const elapsed = performance.now() - started;
  if (sample() !== before) done(Math.round(elapsed * 10) / 10);
  else if (elapsed > 20000) done(-1);
  else requestAnimationFrame(frame);
};
window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true }));
requestAnimationFrame(frame);
"""

ACTIVE_PAINTED = r"""
const canvas = document.querySelector('.canvas-area canvas');
if (!canvas || canvas.width < 100) return false;
const data = canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
return document.querySelector('.browse-image-row.active') !== null && data[3] === 255;
"""


def linked_folder(folder, count, photographs):
    """`count` hard links to the photographs in turn (copies where links cannot be made)."""
    folder.mkdir(parents=True)
    for index in range(count):
        source = photographs[index % len(photographs)]
        target = folder / f"photo-{index:05}{source.suffix.lower()}"
        try:
            os.link(source, target)
        except OSError:
            shutil.copyfile(source, target)
    return sorted(folder.iterdir())


def new_app(root):
    write_state(root, last_tab="single")
    app = harness.Lumvexa(root=root)
    app.start()
    time.sleep(SETTLE)
    return app


def screenful_run(first):
    root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-bench-"))
    app = new_app(root)
    try:
        app.driver.execute(WATCH_SCREENFUL)
        started = time.monotonic()
        subprocess.run([harness.APP, str(first)], env=app.environment(), check=True, timeout=60)
        marks = harness.wait_until(lambda: (lambda b: b if b["painted"] else None)(app.driver.execute(
            "return window.__browse")), interval=0.01, what="the first screenful of thumbnails")
        return {"launch": (time.monotonic() - started) * 1e3, "rows": marks["painted"] - marks["rows"],
                "count": marks["count"]}
    finally:
        app.stop()
        shutil.rmtree(root, ignore_errors=True)


def step_times(first):
    root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-bench-"))
    app = new_app(root)
    try:
        subprocess.run([harness.APP, str(first)], env=app.environment(), check=True, timeout=60)
        harness.wait_until(lambda: app.driver.execute(ACTIVE_PAINTED), what="the first photograph")
        time.sleep(SETTLE)
        times, lost = [], 0
        for _ in range(STEPS):
            try:
                elapsed = app.driver.execute_async(STEP_AND_TIME)
            except harness.WebDriverError:
                # The driver sometimes cannot read an answer given while the page decodes; that
                # step is left out and counted.
                lost += 1
                time.sleep(SETTLE)
                continue
            if elapsed < 0:
                raise RuntimeError("a step never painted")
            times.append(elapsed)
            time.sleep(0.3)
        if lost:
            print(f"{lost} of {STEPS} steps could not be timed", file=sys.stderr)
        return times
    finally:
        app.stop()
        shutil.rmtree(root, ignore_errors=True)


def eog_open_ms(image):
    """eog launched on `image` until its window is mapped; None without eog."""
    if not installed("eog"):
        return None
    times = []
    for _ in range(RUNS):
        home = pathlib.Path(tempfile.mkdtemp(prefix="eog-bench-"))
        env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        started = time.monotonic()
        process = subprocess.Popen(["eog", "--new-instance", str(image)], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # A search fails with an X error when a window it lists goes meanwhile: it is asked again.
            search = ["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)]
            harness.wait_until(lambda: subprocess.run(search, capture_output=True).returncode == 0, what="eog's window")
            times.append((time.monotonic() - started) * 1e3)
        finally:
            harness.stop_process(process)
            shutil.rmtree(home, ignore_errors=True)
    return statistics.median(times)


def main():
    photographs = sources(large=smoke_or(True, False))
    work = pathlib.Path(tempfile.mkdtemp(prefix="browse-bench-"))
    try:
        big = linked_folder(work / "many", FOLDER_SIZE, photographs)
        large = linked_folder(work / "large", STEPS + 1, smoke_or(LARGE, SMALL))
        screenfuls = [screenful_run(big[0]) for _ in range(RUNS)]
        steps = step_times(large[0])
        eog = eog_open_ms(large[0])
    finally:
        shutil.rmtree(work, ignore_errors=True)

    launch = statistics.median(run["launch"] for run in screenfuls)
    rows = statistics.median(run["rows"] for run in screenfuls)
    p50, p95 = percentile(steps, 0.5), percentile(steps, 0.95)
    print(f"{len(big)} images; first screenful = {screenfuls[0]['count']} rows; median of {RUNS} runs, cold thumbnail cache")
    print(f"{'measure':48} {'ms':>9} {'goal':>7} {'/goal':>7} {'/eog':>7}")

    def line(name, value, goal=None):
        ratio_goal = f"{value / goal:7.2f}" if goal else f"{'':7}"
        ratio_eog = f"{value / eog:7.2f}" if eog else f"{'':7}"
        print(f"{name:48} {value:9.1f} {goal or '':>7} {ratio_goal} {ratio_eog}")

    line("open folder -> first screenful of thumbnails", launch, GOALS["screenful"])
    line("  of which: rows shown -> thumbnails painted", rows)
    line("Right key -> next 12-MP JPEG painted, p50", p50, GOALS["step"])
    line("Right key -> next 12-MP JPEG painted, p95", p95)
    if eog:
        print(f"{'eog opening one 12-MP JPEG (launch -> window mapped)':48} {eog:9.1f}")
    else:
        print("eog not installed (scripts/install-deps.sh --bench): no reference figure")


if __name__ == "__main__":
    with display():
        main()
