#!/usr/bin/env python3
"""Large images benchmark, run by hand after `scripts/build.sh release`:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/large_images_bench.py [--smoke]

Browse walks nine large valid images (tests/e2e/large_images.py: a 12000² GIF of a photograph and one
of a flat colour, a 16000² RGBA PNG, a 16383² WebP, 20000² PNG, TIFF and JPEG, a 10001 × 10000 PNG
and a turned 12000 × 8000 JPEG), made in a temporary folder. For each image: the seconds from the step (the start for the first) until its
picture is painted, or its failure shown. Over the walk: the peak PSS of the main process and of the
web process, sampled every 50 ms, against the goals of 800 MB and 600 MB. Beside it, `vips
thumbnail` (libvips-tools) making a 2048-pixel copy of each image: its time and peak memory.

--smoke: one run on the smallest image only; a missing reference tool is skipped."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import threading
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import SMOKE, display
import harness
import large_images
from app_steps import ACTIVE_NAME, PAINTED, RIGHT, press, with_terms_accepted

GOALS_MB = {"main": 800.0, "web": 600.0}
REFERENCE_BOX = 2048
# The canvas's failure note when it names the image `arguments[0]`, else ''. The note of an image
# before stays until the next one is shown.
FAILURE = """
const note = document.querySelector('.canvas-area [role=alert]');
return note?.querySelector('strong')?.textContent === `Cannot show ${arguments[0]}` ? note.textContent : '';
"""
# The colour at the canvas's centre, for a picture of one colour.
CENTRE = """
const canvas = document.querySelector('.canvas-area canvas');
return canvas && Array.from(canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data.slice(0, 3));
"""


def pss_mib(pid):
    """The proportional set size of `pid` in MiB; 0 when it is gone."""
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


class PeakSampler:
    """Samples the PSS of the main process and the sum over its web processes until stopped."""

    def __init__(self, app):
        self.app = app
        self.peaks = {"main": 0.0, "web": 0.0}
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        web = []
        samples = 0
        while not self.stop.wait(0.05):
            # A web process may start (or end) during the walk.
            if samples % 20 == 0:
                web = self.app.web_processes()
            samples += 1
            self.peaks["main"] = max(self.peaks["main"], pss_mib(self.app.app_pid))
            self.peaks["web"] = max(self.peaks["web"], sum(pss_mib(pid) for pid in web))

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def flat_shown(colour):
    return colour is not None and all(abs(a - b) <= 2 for a, b in zip(colour, large_images.FLAT_COLOUR))


def walk(root, files):
    """Seconds to each file's picture (or failure text) and the peak PSS over the walk."""
    timings = []
    with harness.Lumvexa([str(files[0])], root=str(root), env=harness.ENGLISH) as app, PeakSampler(app) as sampler:
        picture = None
        start = time.perf_counter()
        for file in files:
            if file != files[0]:
                start = time.perf_counter()
                press(app, RIGHT)
            harness.wait_until(lambda: app.driver.execute(ACTIVE_NAME) == file.name, what=f"{file.name} selected")
            # A picture of one colour is told by that colour, any other by a change of what is painted.
            flat = large_images.flat(file.name)
            painted = lambda: (flat_shown(app.driver.execute(CENTRE)) if flat
                               else (app.driver.execute(PAINTED) or picture) != picture)
            shown = harness.wait_until(lambda: app.driver.execute(FAILURE, file.name) or painted(),
                                       timeout=300, interval=0.1, what=f"{file.name} shown")
            seconds = time.perf_counter() - start
            failed = shown if isinstance(shown, str) else ""
            timings.append((file.name, seconds, failed))
            if not failed and not flat:
                picture = app.driver.execute(PAINTED)
    return timings, sampler.peaks


def reference(file, folder):
    """Seconds and peak resident MiB of `vips thumbnail` making a 2048-pixel copy; None without the tool."""
    if not shutil.which("vips"):
        return None
    start = time.perf_counter()
    process = subprocess.Popen(["vips", "thumbnail", str(file), str(folder / "reference.jpg"), str(REFERENCE_BOX)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return time.perf_counter() - start, usage.ru_maxrss / 1024, process.returncode == 0


def main():
    with tempfile.TemporaryDirectory(prefix="lumvexa-large-images-bench-") as tmp:
        root = pathlib.Path(tmp)
        with_terms_accepted(root)
        files = large_images.make_large_images(root / "images", [large_images.SMALLEST] if SMOKE else None)
        timings, peaks = walk(root, files)
        print(f"== Browse stepping through {len(files)} large image(s): time to the picture; "
              f"beside `vips thumbnail` to a {REFERENCE_BOX}-pixel copy")
        print(f"  {'image':22} {'picture s':>9}   {'vips s':>7} {'vips MiB':>8}   ratio")
        for (name, seconds, failed), file in zip(timings, files):
            ref = reference(file, root)
            ref_text = f"{ref[0]:7.2f} {ref[1]:8.0f}   {seconds / ref[0]:5.2f}" if ref and ref[2] else f"{'-':>7} {'-':>8}   {'-':>5}"
            print(f"  {name:22} {seconds:9.2f}   {ref_text}" + (f"   failed: {failed}" if failed else ""))
        print("== peak PSS over the walk")
        for kind in ("main", "web"):
            print(f"  {kind:4} process {peaks[kind]:7.1f} MiB   goal {GOALS_MB[kind]:.0f} MB: "
                  f"peak/goal {peaks[kind] * 1.048576 / GOALS_MB[kind]:.2f}")


if __name__ == "__main__":
    with display():
        main()
