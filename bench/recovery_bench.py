#!/usr/bin/env python3
"""Recovery benchmark, run by hand after `scripts/build.sh release`:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/recovery_bench.py

1. The web process of a running application (main window, a pin and its controls; no WebDriver)
   killed with SIGKILL: from the kill until `lumvexa-cli show --folder` sent right after it has
   printed its ACK, RUNS times, each with an application of its own (a second loss soon after waits
   for the user). Beside a cold start: from starting the application until the same request's ACK;
   goal 5 s.
2. The web process's peak memory while Browse steps through five header bombs (files of a few
   hundred bytes claiming 16384² to 20000² pixels), and through two 600 × 400 pictures and their
   copies followed by zeros up to 2 GiB and 512 MiB, beside the same steps through five photographs;
   goal 600 MB.

--smoke: one run, two header bombs beside two small photographs (bench/bench_support.py)."""

import os
import pathlib
import signal
import statistics
import subprocess
import tempfile
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import display, smoke_or
import harness
import photos
from app_steps import ACTIVE_NAME, PAINTED, RIGHT, press, show_and_wait, with_terms_accepted
from hostile_images import header_bombs, pictures_with_tails

RUNS = smoke_or(int(os.environ.get("RUNS", "5")), 1)
# Files Browse steps through for the web process's peak memory.
STEPPED = smoke_or(5, 2)
GOALS = {"recovery": 5.0, "memory": 600.0}
ENV = harness.ENGLISH


def own_run(root):
    """The folders and environment of a run of the application without WebDriver, as a user runs it."""
    app = harness.Lumvexa(root=str(root), env={**ENV, "LUMVEXA_WEBDRIVER": None})
    app.home.mkdir(parents=True, exist_ok=True)
    return app


def start_and_recover(root, folder):
    """Seconds from starting the application until a `show` is answered, and from killing its web
    process until the next `show` is answered."""
    app = own_run(root)
    start = time.perf_counter()
    process = subprocess.Popen([harness.APP], env=app.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app.app_pid = process.pid
        app.main_window_id()  # the tool would start an application of its own before this one took requests
        show_and_wait(app, folder)
        cold = time.perf_counter() - start
        subprocess.run([harness.CLI, "pin", "--image", str(photos.SMALL[0])], env={**app.environment(), "LUMVEXA_APP_BIN": harness.APP},
                       check=True, stdout=subprocess.DEVNULL, timeout=harness.TIMEOUT)
        harness.wait_until(lambda: len(app.window_ids(only_visible=True)) >= 2, what="the pin")
        time.sleep(1)  # its controls window follows
        start = time.perf_counter()
        for pid in app.web_processes():
            os.kill(pid, signal.SIGKILL)
        show_and_wait(app, folder)
        return cold, time.perf_counter() - start
    finally:
        harness.stop_process(process)


def peak_web_memory_mib(root, files):
    """The web process's peak memory (MiB) while Browse steps from the first of `files` to the last,
    each shown (as a picture or as its failure) before the next step."""
    failure = "return document.querySelector('.canvas-area [role=alert]')?.textContent ?? ''"
    with harness.Lumvexa([str(files[0])], root=str(root), env=ENV) as app:
        picture = None
        for file in files:
            if file != files[0]:
                press(app, RIGHT)
            harness.wait_until(lambda: app.driver.execute(ACTIVE_NAME) == file.name, what=f"{file.name} selected")
            shown = harness.wait_until(lambda: file.name in app.driver.execute(failure)
                                       or (app.driver.execute(PAINTED) or picture) != picture, what=f"{file.name} shown")
            picture = shown if isinstance(shown, str) else picture
        return max(harness.peak_memory_mib(pid) for pid in app.web_processes())


def main():
    with tempfile.TemporaryDirectory(prefix="lumvexa-recovery-bench-") as tmp:
        root = pathlib.Path(tmp)
        with_terms_accepted(root)
        pictures = photos.photo_folder(root / "photos", large=smoke_or(True, False))
        folder = pictures[0].parent

        cold, recoveries = zip(*(start_and_recover(root, folder) for _ in range(RUNS)))
        median = statistics.median(recoveries)
        print(f"== kill of the web process -> lumvexa-cli show answered ({RUNS} runs)")
        print(f"  median {median:5.2f} s   max {max(recoveries):5.2f} s   goal {GOALS['recovery']:.0f} s: "
              f"max/goal {max(recoveries) / GOALS['recovery']:.2f}")
        print(f"  start -> the same answer: median {statistics.median(cold):5.2f} s   "
              f"recovery/start {median / statistics.median(cold):.2f}")

        bombs = peak_web_memory_mib(root, header_bombs(root / "bombs")[:STEPPED])
        tails = peak_web_memory_mib(root, pictures_with_tails(root / "tails", *photos.sources(large=False)[:2]))
        photographs = peak_web_memory_mib(root, pictures[:STEPPED])
        print(f"== web process peak memory, Browse stepping through {STEPPED} files (tails: 4)")
        print(f"  header bombs {bombs:7.1f} MiB   goal {GOALS['memory']:.0f} MB: bombs/goal {bombs / GOALS['memory']:.2f}")
        print(f"  large tails  {tails:7.1f} MiB   goal {GOALS['memory']:.0f} MB: tails/goal {tails / GOALS['memory']:.2f}")
        print(f"  photographs  {photographs:7.1f} MiB   bombs/photographs {bombs / photographs:.2f}   "
              f"tails/photographs {tails / photographs:.2f}")


if __name__ == "__main__":
    with display():
        main()
