#!/usr/bin/env python3
"""Pin benchmark, run by hand, beside eog showing the same photograph:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/pin_bench.py

Prints: total PSS of all lumvexa processes with 0, 1 and 5 pins of a 12-megapixel photograph open
(and the cost per pin beside eog's whole PSS for that photograph); the median time from launching
`lumvexa-cli pin` to the pin window mapped; and the CPU that the application's processes use over
10 s with 5 idle pins, beside the same processes with none (the pointer watch and the pin pages are
the difference).

--smoke: a small photograph, no rests, CPU over half a second (bench/bench_support.py)."""

import pathlib
import shutil
import statistics
import subprocess
import tempfile
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import (MapWatcher, cpu_percent, display, install_bench_packages, memory, print_rows, run_eog,
                           smoke_or, user_environment)
import harness
from photos import SMALL, sources

GOALS = {"per_pin": 40.0, "mapped": 300.0, "cpu": 1.0}
SETTLE = smoke_or(2.0, 0.2)
# Idle means after the pages' loads, decodes and first garbage collections (about 10 s after a page
# loads, the web process collects once): CPU is measured after this rest.
REST = smoke_or(15.0, 0.0)
IDLE_SECONDS = smoke_or(10.0, 0.5)


def main():
    install_bench_packages()
    watcher = MapWatcher()
    photo = smoke_or(sources(), SMALL)[0]
    root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-pin-bench-"))
    env = user_environment(root)
    env["LUMVEXA_APP_BIN"] = harness.APP
    app = subprocess.Popen([harness.APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        watcher.wait_map()
        time.sleep(REST)
        idle_cpu = cpu_percent(app.pid, IDLE_SECONDS)
        facts = {0: memory(app.pid)}
        mapped = []
        for count in range(1, 6):
            watcher.drain()
            started = time.monotonic()
            subprocess.run([harness.CLI, "pin", "--image", str(photo), "--position", "top-left"], env=env,
                           stdout=subprocess.DEVNULL, check=True)
            mapped.append((watcher.wait_map() - started) * 1e3)
            time.sleep(SETTLE)
            if count in (1, 5):
                facts[count] = memory(app.pid)
        # The pointer rests away from every pin while the watches run.
        subprocess.run(["xdotool", "mousemove", "1900", "1060"], check=True)
        time.sleep(REST)
        pins_cpu = cpu_percent(app.pid, IDLE_SECONDS)
    finally:
        harness.stop_process(app)
        shutil.rmtree(root, ignore_errors=True)
    eog = [run_eog(watcher, photo, SETTLE) for _ in range(smoke_or(3, 1))]
    eog_pss = statistics.median(run["pss"] for run in eog) if all(eog) else None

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
    print(f"photograph {photo.name}; {len(mapped)} pins opened one after another")
    print_rows(rows)
    if eog_pss:
        print(f"per-pin cost / eog's whole cost: {per_pin / eog_pss:.2f}")


if __name__ == "__main__":
    with display():
        main()
