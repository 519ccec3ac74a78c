#!/usr/bin/env python3
"""Free Compare benchmark, run by hand:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/board_bench.py

Nine 12-megapixel camera JPEGs from two folders are opened with the running application, which puts
them on the Free Compare board. Prints the median over several runs of: the nine tiles created ->
every tile painted with its image (measured in the page), launch of the opening process -> every
tile painted, and the PSS of the application's processes and of its web process afterwards.

--smoke: one run of nine copies of the small photographs (bench/bench_support.py)."""

import os
import pathlib
import shutil
import statistics
import subprocess
import tempfile
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import display, installed, memory, smoke_or
import harness
from app_steps import write_state
from photos import LARGE, SMALL, sources

RUNS = smoke_or(int(os.environ.get("RUNS", "5")), 1)
SETTLE = smoke_or(1.0, 0.2)
GOAL_MS = 1500.0

# Records when nine tiles exist and when each of them shows a drawn image, its centre unlike the
# background in its corner (checked every frame).
WATCH = r"""
window.__board = { created: null, painted: null };
const drawn = (canvas) => {
  const { width, height } = canvas;
  if (width < 2 || height < 2) return false;
  const data = canvas.getContext('2d').getImageData(Math.floor(width / 2), Math.floor(height / 2), 1, 1).data;
  const corner = canvas.getContext('2d').getImageData(1, 1, 1, 1).data;
  const tile = canvas.closest('.multi-tile');
  return !tile.querySelector('.state-overlay') && data[3] === 255 && [0, 1, 2].some((c) => data[c] !== corner[c]);
};
const frame = () => {
  const canvases = [...document.querySelectorAll('.multi-tile canvas')];
  if (canvases.length === 9 && window.__board.created === null) window.__board.created = performance.now();
  if (canvases.length === 9 && canvases.every(drawn)) {
    window.__board.painted = performance.now();
    return;
  }
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""


def montage_ms(images):
    """ImageMagick's montage of the nine, median ms; None without it."""
    if not installed("montage"):
        return None
    times = []
    for _ in range(RUNS):
        with tempfile.TemporaryDirectory() as folder:
            started = time.monotonic()
            subprocess.run(["montage", *map(str, images), "-tile", "3x3", "-geometry", "620x320+3+3",
                            str(pathlib.Path(folder) / "sheet.png")], check=True, capture_output=True)
            times.append((time.monotonic() - started) * 1e3)
    return statistics.median(times)


def one_run(images):
    root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-bench-"))
    write_state(root, last_tab="multi")
    app = harness.Lumvexa(root=root)
    try:
        app.start()
        time.sleep(SETTLE)
        app.driver.execute(WATCH)
        started = time.monotonic()
        subprocess.run([harness.APP, *map(str, images)], env=app.environment(), check=True, timeout=60)
        marks = harness.wait_until(lambda: (lambda b: b if b["painted"] else None)(app.driver.execute(
            "return window.__board")), interval=0.01, what="nine painted tiles")
        finished = time.monotonic()
        time.sleep(SETTLE)
        after = memory(app.app_pid)
        return {
            "tiles": marks["painted"] - marks["created"],
            "launch": (finished - started) * 1e3,
            "pss": after["pss"],
            "web": after.get("pss_web", 0.0),
        }
    finally:
        app.stop()
        shutil.rmtree(root, ignore_errors=True)


def main():
    sources()
    work = pathlib.Path(tempfile.mkdtemp(prefix="board-bench-"))
    photographs = smoke_or(LARGE, SMALL)
    images = []
    for index in range(9):
        folder = work / ("left" if index % 2 == 0 else "right")
        folder.mkdir(exist_ok=True)
        source = photographs[index % len(photographs)]
        images.append(folder / f"photo-{index}{source.suffix}")
        shutil.copyfile(source, images[-1])
    runs = [one_run(images) for _ in range(RUNS)]
    montage = montage_ms(images)
    shutil.rmtree(work, ignore_errors=True)

    def median(key):
        return statistics.median(run[key] for run in runs)

    def per_montage(value):
        return f"{value / montage:9.2f}" if montage else f"{'-':>9}"

    print(f"median of {RUNS} runs; nine {smoke_or('4000x3000 JPEGs', 'small photographs')} from two folders opened with the running application")
    print(f"{'measure':44} {'value':>10} {'goal':>8} {'/montage':>9}")
    tiles = median("tiles")
    verdict = 'ok' if tiles <= GOAL_MS else 'MISSED'
    print(f"{'nine tiles created -> all painted (ms)':44} {tiles:10.1f} {GOAL_MS:8.0f} {per_montage(tiles)} {verdict}")
    launch = median('launch')
    print(f"{'opening process started -> all painted (ms)':44} {launch:10.1f} {'':8} {per_montage(launch)}")
    print(f"{'ImageMagick montage of the nine (ms)':44} {f'{montage:.1f}' if montage else '-':>10}")
    print(f"{'PSS of all processes afterwards (MiB)':44} {median('pss'):10.1f}")
    print(f"{'PSS of the web process afterwards (MiB)':44} {median('web'):10.1f}")


if __name__ == "__main__":
    with display():
        main()
