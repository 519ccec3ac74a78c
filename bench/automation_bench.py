#!/usr/bin/env python3
"""Automation benchmark, run by hand after `scripts/build.sh release`, with the application running:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/automation_bench.py

1. `lumvexa-cli compare` of two 12-megapixel camera JPEGs: from the tool's start until it has printed
   the ACK and ended, RUNS times (alternating modes so every run changes the window). p50 and p95
   beside the median of ImageMagick's `compare -metric RMSE` of the same pair; goal 400 ms.
2. `lumvexa-cli show --folder` of a folder of 10,000 JPEGs (hard links of one photograph): start to
   printed ACK, p50 and p95, beside the median of `find | sort` listing the same folder; goal 1 s.

--smoke: one run of each, two small photographs and a folder of ten (bench/bench_support.py)."""

import os
import pathlib
import statistics
import subprocess
import tempfile
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import display, installed, percentile, smoke_or
import harness
import photos
from app_steps import with_terms_accepted

RUNS = smoke_or(int(os.environ.get("RUNS", "20")), 1)
FOLDER_IMAGES = smoke_or(10_000, 10)
GOALS = {"compare": 400.0, "show": 1000.0}


def timed_ms(argv, **options):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, **options)
    return (time.perf_counter() - start) * 1000


def report(name, runs, reference_name, reference, goal):
    p50, p95 = percentile(runs, 0.5), percentile(runs, 0.95)
    print(f"== {name} ({len(runs)} runs)")
    print(f"  p50 {p50:8.1f} ms   p95 {p95:8.1f} ms   goal {goal:.0f} ms: p95/goal {p95 / goal:.2f}")
    if reference is None:
        print(f"  {reference_name}: not installed")
    else:
        print(f"  {reference_name}: median {reference:8.1f} ms   p50/reference {p50 / reference:.2f}")


def main():
    with tempfile.TemporaryDirectory(prefix="lumvexa-automation-bench-") as tmp:
        root = pathlib.Path(tmp)
        with_terms_accepted(root)
        pair = [root / "pair" / "a.jpg", root / "pair" / "b.jpg"]
        pair[0].parent.mkdir()
        for source, target in zip(smoke_or(photos.LARGE, photos.SMALL)[:2], pair):
            target.write_bytes(source.read_bytes())
        many = root / "many"
        many.mkdir()
        first = many / "00000.jpg"
        first.write_bytes(photos.SMALL[0].read_bytes())
        for index in range(1, FOLDER_IMAGES):
            os.link(first, many / f"{index:05}.jpg")

        with harness.Lumvexa(root=str(root), env=harness.ENGLISH) as app:
            env = {**app.environment(), "LUMVEXA_APP_BIN": harness.APP}
            cli = lambda *args: timed_ms([harness.CLI, *map(str, args)], env=env)  # noqa: E731
            cli("show", "--image", pair[0])  # the first request mounts and warms the workspaces
            compare = [cli("compare", "--a", pair[0], "--b", pair[1], "--mode", ("side-by-side", "difference")[i % 2])
                       for i in range(RUNS)]
            # ImageMagick's compare exits 1 when the images differ.
            magick = statistics.median(
                timed_ms(["sh", "-c", 'compare -metric RMSE "$0" "$1" null: 2>/dev/null; true', *map(str, pair)])
                for _ in range(smoke_or(5, 1))) if installed("compare") else None
            report(f"lumvexa-cli compare, two {smoke_or('12-megapixel', 'small')} JPEGs, start -> ACK printed", compare,
                   "ImageMagick compare -metric RMSE", magick, GOALS["compare"])

            show = []
            for i in range(RUNS):
                cli("show", "--image", pair[i % 2])  # away from Browse, so each show opens the folder afresh
                show.append(cli("show", "--folder", many))
            listing = statistics.median(timed_ms(["sh", "-c", 'find "$0" -name "*.jpg" | sort > /dev/null', str(many)])
                                        for _ in range(smoke_or(5, 1)))
            report(f"lumvexa-cli show --folder of {FOLDER_IMAGES} images, start -> ACK printed", show,
                   "find | sort of the folder", listing, GOALS["show"])


if __name__ == "__main__":
    with display():
        main()
