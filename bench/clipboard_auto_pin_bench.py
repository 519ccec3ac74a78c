#!/usr/bin/env python3
"""Clipboard auto-pin benchmark, run by hand, beside eog opening the same pictures:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/clipboard_auto_pin_bench.py

Prints: the time from a copy with xclip to the auto pin's window mapped (p50 and p95, the settle
delay included), beside eog's launch-to-window time for the same pictures; and the CPU that the
application uses over a minute (IDLE_SECONDS) while auto-pin listens and nothing is copied, beside
the same with auto-pin off (the watcher is the difference).

--smoke: one copy of a crop of a small photograph, CPU over half a second (bench/bench_support.py)."""

import os
import pathlib
import shutil
import statistics
import subprocess
import tempfile
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import (MapWatcher, cpu_percent, display, install_bench_packages, print_rows, run_eog, smoke_or,
                           user_environment)
import harness
from app_steps import write_state
from photos import sources

RUNS = smoke_or(int(os.environ.get("RUNS", "12")), 1)
IDLE_SECONDS = smoke_or(float(os.environ.get("IDLE_SECONDS", "60")), 0.5)
GOALS = {"p50": 600.0, "p95": 600.0, "cpu": 0.5}
SETTLE = smoke_or(2.0, 0.2)


def pictures(folder):
    """Distinct 800x600 PNG crops of real photographs: every copy is a new image to the watcher."""
    photos = sources(large=smoke_or(True, False))
    made = []
    for i in range(RUNS):
        path = folder / f"copy-{i}.png"
        subprocess.run(["convert", str(photos[i % len(photos)]), "-resize", "1200x900^", "-crop", f"800x600+{8 * i}+0",
                        "+repage", str(path)], check=True)
        made.append(path)
    return made


def start(root, enabled, watcher):
    write_state(root, clipboard_auto_pin_enabled=enabled, clipboard_auto_pin_position="auto")
    env = user_environment(root)
    watcher.drain()
    with open(root / "app.log", "wb") as log:
        app = subprocess.Popen([harness.APP], env=env, stdout=log, stderr=subprocess.STDOUT)
    watcher.wait_map()
    if enabled:
        # Answered after the start's own steps, among them auto-pin's note of what the clipboard
        # already holds: a copy made before that note would not be pinned.
        subprocess.run([harness.CLI, "clipboard-watch", "--on"], env=env, check=True, stdout=subprocess.DEVNULL)
    time.sleep(SETTLE)
    return app


def main():
    install_bench_packages()
    watcher = MapWatcher()
    work = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-autopin-bench-"))
    copies = []
    try:
        images = pictures(work)
        app = start(work / "off", False, watcher)
        try:
            off_cpu = cpu_percent(app.pid, IDLE_SECONDS)
        finally:
            harness.stop_process(app)
        app = start(work / "on", True, watcher)
        try:
            listening_cpu = cpu_percent(app.pid, IDLE_SECONDS)
            mapped = []
            for image in images:
                subprocess.run(["xdotool", "mousemove", "1500", "900"], check=True)
                watcher.drain()
                started = time.monotonic()
                copies.append(subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", str(image)],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
                mapped.append((watcher.wait_map() - started) * 1e3)
                time.sleep(0.5)
        finally:
            harness.stop_process(app)
        eog = [run_eog(watcher, image, SETTLE) for image in images[:3]]
    except BaseException:
        for log in sorted(work.glob("*/app.log")):
            print(f"--- {log.parent.name}: lumvexa's output ---\n{log.read_text(errors='replace')[-4000:]}")
        raise
    finally:
        for xclip in copies:
            harness.stop_process(xclip)
        shutil.rmtree(work, ignore_errors=True)

    p50 = statistics.median(mapped)
    p95 = statistics.quantiles(mapped, n=20)[-1] if len(mapped) >= 2 else mapped[0]
    eog_median = statistics.median(run["window"] for run in eog) if all(eog) else None
    rows = [
        ("copy -> pin mapped, p50 (ms)", p50, GOALS["p50"]),
        ("copy -> pin mapped, p95 (ms)", p95, GOALS["p95"]),
        ("eog launch -> window, median (ms)", eog_median, None),
        ("CPU, auto-pin off, idle (% of a core)", off_cpu, None),
        ("CPU, auto-pin listening, idle (% of a core)", listening_cpu, None),
        ("CPU of the watcher (difference)", max(0.0, listening_cpu - off_cpu), GOALS["cpu"]),
    ]
    print(f"{len(mapped)} copies of distinct 800x600 PNG crops of real photographs; idle over {IDLE_SECONDS:.0f} s")
    print_rows(rows)
    if eog_median:
        print(f"copy -> pin p50 / eog's launch -> window: {p50 / eog_median:.2f}")


if __name__ == "__main__":
    with display():
        main()
