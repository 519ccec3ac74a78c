#!/usr/bin/env python3
"""Folder Compare benchmark, run by hand, beside ImageMagick's `compare -metric RMSE`:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/folder_compare_bench.py

Two folders hold the same PAIRS pairs of 12-megapixel camera JPEGs (B's edited, so every pair
differs). The page steps to the next pair the way the Right Arrow key does and the time runs until
the similarity figure is shown. The first walk meets every pair for the first time (cold: nothing
decoded or cached); walking back meets them again (cached). Prints p50 and p95 of both beside the
median time of ImageMagick comparing one pair, and the ratios to the goals (300 ms cold, 50 ms
cached).

--smoke: two pairs of small photographs (bench/bench_support.py)."""

import os
import pathlib
import shutil
import statistics
import subprocess
import tempfile
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import display, installed, percentile, smoke_or
import harness
import photos
from app_steps import choose_folder, folder_compare_state

PAIRS = smoke_or(int(os.environ.get("PAIRS", "12")), 2)
GOALS = {"cold": 300.0, "cached": 50.0}

# Steps one pair and answers the milliseconds until the similarity figure shows.
STEP_AND_TIME = """
const figure = document.querySelector('.similarity');
const started = performance.now();
const observer = new MutationObserver(() => {
  if (figure.textContent.includes('%')) {
    observer.disconnect();
    done(performance.now() - started);
  }
});
observer.observe(figure, { characterData: true, childList: true, subtree: true });
window.dispatchEvent(new KeyboardEvent('keydown', { key: arguments[0], bubbles: true, cancelable: true }));
"""


def make_folders(root):
    """PAIRS copies of the large photographs in A and edited copies in B; each copy is a new file."""
    large = smoke_or(photos.LARGE, photos.SMALL[:2])
    for side in ("A", "B"):
        (root / side).mkdir(parents=True)
    for index in range(PAIRS):
        source = large[index % len(large)]
        name = f"{index:03}.jpg"
        shutil.copyfile(source, root / "A" / name)
        subprocess.run(["convert", str(source), "-quality", "92", "-modulate", "95", str(root / "B" / name)], check=True)


def magick_ms(root):
    """ImageMagick comparing a pair, median ms; None without it."""
    if not installed("compare"):
        return None
    times = []
    for index in range(min(PAIRS, 4)):
        name = f"{index:03}.jpg"
        started = time.perf_counter()
        subprocess.run(["compare", "-metric", "RMSE", str(root / "A" / name), str(root / "B" / name), "null:"],
                       capture_output=True)
        times.append((time.perf_counter() - started) * 1000)
    return statistics.median(times)


def walk(app, key, steps):
    return [app.driver.execute_async(STEP_AND_TIME, key) for _ in range(steps)]


def main():
    root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-compare-bench-"))
    try:
        photos.sources()
        make_folders(root / "photos")
        folder_compare_state(root / "app")
        app = harness.Lumvexa([], env=harness.ENGLISH, root=root / "app")
        app.start()
        try:
            harness.wait_until(lambda: "Click to choose folder A" in app.driver.execute("return document.body.innerText"),
                               what="the Folder Compare tab")
            choose_folder(app, "A", root / "photos/A")
            choose_folder(app, "B", root / "photos/B")
            harness.wait_until(lambda: "%" in app.driver.execute("return document.querySelector('.similarity').textContent"),
                               what="the first figure")
            cold = walk(app, "ArrowRight", PAIRS - 1)
            cached = walk(app, "ArrowLeft", PAIRS - 1)
        finally:
            app.stop()
        magick = magick_ms(root / "photos")
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print(f"next pair -> similarity shown, {PAIRS - 1} steps of {smoke_or('4000x3000', 'small')} JPEG pairs")
    print(f"{'':8} {'p50 ms':>8} {'p95 ms':>8} {'goal ms':>8} {'p95/goal':>9} {'p50/magick':>11}")
    for name, values in (("cold", cold), ("cached", cached)):
        p50, p95 = percentile(values, 0.5), percentile(values, 0.95)
        ratio = f"{p50 / magick:11.3f}" if magick else f"{'-':>11}"
        print(f"{name:8} {p50:8.1f} {p95:8.1f} {GOALS[name]:8.0f} {p95 / GOALS[name]:9.2f} {ratio}")
    if magick:
        print(f"ImageMagick compare -metric RMSE, one pair: {magick:.1f} ms (median)")
    else:
        print("ImageMagick compare not installed: no reference figure")


if __name__ == "__main__":
    with display():
        main()
