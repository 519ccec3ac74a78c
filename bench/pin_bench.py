#!/usr/bin/env python3
"""Pin benchmark, run by hand, beside eog showing the same photograph:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- python3 bench/pin_bench.py

Prints: total PSS of all lumvexa processes with 0, 1 and 5 pins of a 12-megapixel photograph open
(and the cost per pin beside eog's whole PSS for that photograph); the median time from launching
`lumvexa-cli pin` to the pin window mapped; and the CPU that the application's processes use over
10 s with 5 idle pins, beside the same processes with none (the pointer watch and the pin pages are
the difference)."""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))
sys.path.insert(0, str(ROOT / "bench"))
import harness  # noqa: E402
from photos import sources  # noqa: E402
from startup_bench import MapWatcher, install_bench_packages, memory, run_eog, user_environment  # noqa: E402

CLI = str(pathlib.Path(harness.APP).resolve().parents[1] / "cli/lumvexa-cli")
RUNS = int(os.environ.get("RUNS", "5"))
GOALS = {"per_pin": 40.0, "mapped": 300.0, "cpu": 1.0}
SETTLE = 2.0
# Idle means after the pages' loads, decodes and first garbage collections (about 10 s after a page
# loads, the web process collects once): CPU is measured after this rest.
REST = 15.0


def cpu_seconds(pid):
    """CPU time of the program and of the processes below it (the pin pages run in the web process)."""
    total = 0
    for process in [pid, *harness.descendants(pid)]:
        try:
            fields = pathlib.Path(f"/proc/{process}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue  # gone meanwhile
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def cpu_percent(pid, seconds=10.0):
    before = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / seconds * 100


def print_rows(rows):
    """One line per figure: its name, value, goal (an upper bound) and verdict."""
    for name, value, goal in rows:
        verdict = "" if goal is None else ("ok" if value <= goal else "MISSED")
        goal_text = "" if goal is None else f"{goal:g}"
        print(f"{name:46} {value:10.2f} {goal_text:>6} {verdict}")


def main():
    install_bench_packages()
    watcher = MapWatcher()
    photo = sources()[0]
    root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-pin-bench-"))
    env = user_environment(root)
    env["LUMVEXA_APP_BIN"] = harness.APP
    app = subprocess.Popen([harness.APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        watcher.wait_map()
        time.sleep(REST)
        idle_cpu = cpu_percent(app.pid)
        facts = {0: memory(app.pid)}
        mapped = []
        for count in range(1, 6):
            watcher.drain()
            started = time.monotonic()
            subprocess.run([CLI, "pin", "--image", str(photo), "--position", "top-left"], env=env,
                           stdout=subprocess.DEVNULL, check=True)
            mapped.append((watcher.wait_map() - started) * 1e3)
            time.sleep(SETTLE)
            if count in (1, 5):
                facts[count] = memory(app.pid)
        # The pointer rests away from every pin while the watches run.
        subprocess.run(["xdotool", "mousemove", "1900", "1060"], check=True)
        time.sleep(REST)
        pins_cpu = cpu_percent(app.pid)
    finally:
        harness.stop_process(app)
        shutil.rmtree(root, ignore_errors=True)
    eog_pss = statistics.median(run_eog(watcher, photo)["pss"] for _ in range(3))

    pss = {count: figures["pss"] for count, figures in facts.items()}
    per_pin = (pss[5] - pss[0]) / 5
    rows = [
        ("total PSS, no pin (MiB)", pss[0], None),
        ("total PSS, 1 pin (MiB)", pss[1], None),
        ("total PSS, 5 pins (MiB)", pss[5], None),
        ("PSS per pin (MiB)", per_pin, GOALS["per_pin"]),
        # Unlike PSS, this does not move when other programs map the same libraries meanwhile.
        ("private dirty memory per pin (MiB)", (facts[5]["private"] - facts[0]["private"]) / 5, None),
        ("eog showing the photo, whole PSS (MiB)", eog_pss, None),
        ("cli pin -> window mapped, median (ms)", statistics.median(mapped), GOALS["mapped"]),
        ("CPU, no pin, idle (% of a core)", idle_cpu, None),
        ("CPU, 5 idle pins (% of a core)", pins_cpu, GOALS["cpu"]),
    ]
    print(f"photograph {photo.name} (4000x3000); {len(mapped)} pins opened one after another")
    print_rows(rows)
    print(f"per-pin cost / eog's whole cost: {per_pin / eog_pss:.2f}")


if __name__ == "__main__":
    main()
