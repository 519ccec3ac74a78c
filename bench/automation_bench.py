#!/usr/bin/env python3
"""Automation benchmark, run by hand after `scripts/build.sh release`, with the application running:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- python3 bench/automation_bench.py

1. `lumvexa-cli compare` of two 12-megapixel camera JPEGs: from the tool's start until it has printed
   the ACK and ended, RUNS times (alternating modes so every run changes the window). p50 and p95
   beside the median of ImageMagick's `compare -metric RMSE` of the same pair; goal 400 ms.
2. `lumvexa-cli show --folder` of a folder of 10,000 JPEGs (hard links of one photograph): start to
   printed ACK, p50 and p95, beside the median of `find | sort` listing the same folder; goal 1 s."""

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))
import harness  # noqa: E402
import photos  # noqa: E402
from test_automation_executor import CLI, with_terms_accepted  # noqa: E402
from test_browse import ENGLISH  # noqa: E402

RUNS = int(os.environ.get("RUNS", "20"))
FOLDER_IMAGES = 10_000
GOALS = {"compare": 400.0, "show": 1000.0}


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(fraction * (len(ordered) - 1)))]


def timed_ms(argv, **options):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, **options)
    return (time.perf_counter() - start) * 1000


def report(name, runs, reference_name, reference, goal):
    p50, p95 = percentile(runs, 0.5), percentile(runs, 0.95)
    print(f"== {name} ({len(runs)} runs)")
    print(f"  p50 {p50:8.1f} ms   p95 {p95:8.1f} ms   goal {goal:.0f} ms: p95/goal {p95 / goal:.2f}")
    print(f"  {reference_name}: median {reference:8.1f} ms   p50/reference {p50 / reference:.2f}")


def main():
    with tempfile.TemporaryDirectory(prefix="lumvexa-automation-bench-") as tmp:
        root = pathlib.Path(tmp)
        with_terms_accepted(root)
        pair = [root / "pair" / "a.jpg", root / "pair" / "b.jpg"]
        pair[0].parent.mkdir()
        for source, target in zip(photos.LARGE[:2], pair):
            target.write_bytes(source.read_bytes())
        many = root / "many"
        many.mkdir()
        first = many / "00000.jpg"
        first.write_bytes(photos.SMALL[0].read_bytes())
        for index in range(1, FOLDER_IMAGES):
            os.link(first, many / f"{index:05}.jpg")

        with harness.Lumvexa(root=str(root), env=ENGLISH) as app:
            env = {**app.environment(), "LUMVEXA_APP_BIN": harness.APP}
            cli = lambda *args: timed_ms([CLI, *map(str, args)], env=env)  # noqa: E731
            cli("show", "--image", pair[0])  # the first request mounts and warms the workspaces
            compare = [cli("compare", "--a", pair[0], "--b", pair[1], "--mode", ("side-by-side", "difference")[i % 2])
                       for i in range(RUNS)]
            # ImageMagick's compare exits 1 when the images differ.
            magick = statistics.median(
                timed_ms(["sh", "-c", 'compare -metric RMSE "$0" "$1" null: 2>/dev/null; true', *map(str, pair)])
                for _ in range(5))
            report("lumvexa-cli compare, two 12-megapixel JPEGs, start -> ACK printed", compare,
                   "ImageMagick compare -metric RMSE", magick, GOALS["compare"])

            show = []
            for i in range(RUNS):
                cli("show", "--image", pair[i % 2])  # away from Browse, so each show opens the folder afresh
                show.append(cli("show", "--folder", many))
            listing = statistics.median(timed_ms(["sh", "-c", 'find "$0" -name "*.jpg" | sort > /dev/null', str(many)])
                                        for _ in range(5))
            report(f"lumvexa-cli show --folder of {FOLDER_IMAGES} images, start -> ACK printed", show,
                   "find | sort of the folder", listing, GOALS["show"])


if __name__ == "__main__":
    main()
