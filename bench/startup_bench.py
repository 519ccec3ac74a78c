#!/usr/bin/env python3
"""Start-up and memory benchmark, run by hand, beside a bare WebKitGTK window and eog:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- python3 bench/startup_bench.py

Programs start in turn, RUNS rounds: lumvexa (with its start-up timeline on), the bare web view
bench/webkit_probe.cpp (one window loading a small page from a custom scheme, built here when
missing) as WebKit renders by default and painting in software, and eog opening one image. For each
it prints the median of: launch -> window shown (X MapNotify), launch -> page ready (load
finished), PSS and private dirty memory 1.5 s after the page is ready, in total and per process, and
threads. Then the memory one more window adds: the probe's second related window, lumvexa's
pin-sized window and its full-screen viewer showing a 12-megapixel photograph, and the frame times
of zoom and pan in that viewer, rendered as lumvexa chooses for this machine and with compositing
kept; and lumvexa's bridge round trip.

Extra environment for lumvexa (e.g. LUMVEXA_BENCH_ENV="WEBKIT_DISABLE_COMPOSITING_MODE=0") compares
rendering choices in one run. Installs eog when missing (as root).

--smoke: one run of each, the viewer showing a small photograph (bench/bench_support.py)."""

import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

# bench_support first: it puts the end-to-end helpers (tests/e2e) on the path.
from bench_support import MapWatcher, display, install_bench_packages, memory, run_eog, smoke_or, user_environment
import harness
from app_steps import open_single, records
from photos import LARGE, SMALL

RUNS = smoke_or(int(os.environ.get("RUNS", "5")), 1)
SETTLE = smoke_or(1.5, 0.2)
BUILD = pathlib.Path(harness.APP).resolve().parents[1]
PROBE = BUILD / "bench/webkit_probe"
EXTRA_ENV = dict(item.split("=", 1) for item in os.environ.get("LUMVEXA_BENCH_ENV", "").split() if "=" in item)
MAIN_SIZE = (1280, 800)
SCREEN = (1920, 1080)
PIN_SIZE = (480, 360)
# WebKit's variables for painting in software, as lumvexa chooses them without a GPU.
SOFTWARE = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1", "WEBKIT_DISABLE_DMABUF_RENDERER": "1"}


def build_probe():
    if not PROBE.exists():
        subprocess.run(["cmake", "--build", str(BUILD), "--target", "webkit_probe"], check=True)


def read_lines_until(stream, prefix, timeout=60.0):
    """Lines of `stream` up to the first that starts with `prefix` (included)."""
    deadline = time.monotonic() + timeout
    lines = []
    while time.monotonic() < deadline:
        line = stream.readline()
        if not line:
            raise RuntimeError("the program ended before: " + prefix)
        lines.append(line)
        if line.startswith(prefix):
            return lines
    raise TimeoutError(prefix)


def run_lumvexa(watcher):
    root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-bench-"))
    env = user_environment(root)
    env.update(EXTRA_ENV, LUMVEXA_TRACE_STARTUP="1")
    watcher.drain()
    started = time.monotonic()
    app = subprocess.Popen([harness.APP], env=env, stderr=subprocess.PIPE, text=True)
    try:
        shown = watcher.wait_map()
        steps = {}
        # The page's load and its settings arrive in either order.
        while not {"page-loaded", "state-loaded"} <= steps.keys():
            for line in read_lines_until(app.stderr, "startup: "):
                if line.startswith("startup: "):
                    _, step, stamp, _ = line.split()
                    steps[step] = int(stamp) / 1e3 - started * 1e3
        time.sleep(SETTLE)
        return {"window": (shown - started) * 1e3, "page": steps["page-loaded"], **memory(app.pid),
                **{"step " + step: at for step, at in steps.items()}}
    finally:
        harness.stop_process(app)
        shutil.rmtree(root, ignore_errors=True)


def run_probe(watcher, rendering):
    watcher.drain()
    started = time.monotonic()
    probe = subprocess.Popen([str(PROBE), *map(str, MAIN_SIZE), *map(str, SCREEN)],
                             env=dict(os.environ, GDK_BACKEND="x11", NO_AT_BRIDGE="1", **rendering),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        shown = watcher.wait_map()
        page = int(read_lines_until(probe.stdout, "probe: page-ready")[-1].split()[-1]) / 1e3 - started * 1e3
        time.sleep(SETTLE)
        run = {"window": (shown - started) * 1e3, "page": page, **memory(probe.pid)}
        probe.send_signal(signal.SIGUSR1)
        read_lines_until(probe.stdout, "probe: second-ready")
        time.sleep(SETTLE)
        after = memory(probe.pid)
        run["second pss"] = after["pss"] - run["pss"]
        run["second private"] = after["private"] - run["private"]
        return run
    finally:
        harness.stop_process(probe)


# Zooms in and out with the wheel, then pans with the pointer, one step per frame; answers the
# frame intervals in ms.
ZOOM_AND_PAN = """
const canvas = document.querySelector('canvas');
const box = canvas.getBoundingClientRect();
const x = box.width / 2, y = box.height / 2;
const steps = [];
for (let i = 0; i < 24; i++) steps.push(() => canvas.dispatchEvent(new WheelEvent('wheel', { deltaY: i < 12 ? -100 : 100, clientX: x, clientY: y, bubbles: true, cancelable: true })));
for (let i = 0; i < 12; i++) steps.push(() => canvas.dispatchEvent(new WheelEvent('wheel', { deltaY: -100, clientX: x, clientY: y, bubbles: true, cancelable: true })));
steps.push(() => canvas.dispatchEvent(new PointerEvent('pointerdown', { button: 0, clientX: x, clientY: y, bubbles: true })));
for (let i = 0; i < 60; i++) steps.push(() => window.dispatchEvent(new PointerEvent('pointermove', { clientX: x + 8 * Math.sin(i / 6) * 40, clientY: y + 6 * i - 180, bubbles: true })));
steps.push(() => window.dispatchEvent(new PointerEvent('pointerup', { clientX: x, clientY: y, bubbles: true })));
const stamps = [];
const frame = (now) => {
  stamps.push(now);
  const step = steps.shift();
  if (!step) return done(stamps.slice(1).map((t, i) => t - stamps[i]).slice(1));
  step();
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""


def further_windows(rendering):
    """PSS added by a pin-sized window and by a full-screen viewer showing a 12-megapixel photograph,
    and the viewer's frame times while zooming and panning."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-bench-photos-"))
    photo = folder / "photo.jpg"
    shutil.copy(smoke_or(LARGE, SMALL)[0], photo)
    try:
        with harness.Lumvexa(env={**rendering, **EXTRA_ENV}) as app:
            time.sleep(SETTLE)
            one = memory(app.app_pid)
            app.invoke("window:create", {"label": "pin-bench", "url": "/?view=pin", "title": "pin",
                                         "width": PIN_SIZE[0], "height": PIN_SIZE[1], "visible": True})
            time.sleep(SETTLE)
            pin = memory(app.app_pid)
            open_single(app, records([photo]))
            app.driver.switch_to_page("fullscreen-viewer")
            harness.wait_until(lambda: app.driver.execute("return !document.querySelector('.viewer-loading')"),
                               what="the photograph")
            time.sleep(SETTLE)
            viewer = memory(app.app_pid)
            frames = app.driver.execute_async(ZOOM_AND_PAN)
        frames.sort()
        added = {f"{window} {kind}": after[kind] - before[kind] for window, before, after in
                 (("pin", one, pin), ("viewer", pin, viewer)) for kind in ("pss", "private")}
        return {**added, "frame_median": statistics.median(frames),
                "frame_p95": frames[int(len(frames) * 0.95)]}
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def bridge_round_trip_ms():
    with harness.Lumvexa(env=EXTRA_ENV) as app:
        return app.driver.execute_async("""
            const host = window.lumvexaHost;
            (async () => {
              for (let i = 0; i < 50; i++) await host.invoke('focus_app_process', {});
              const start = performance.now();
              for (let i = 0; i < 1000; i++) await host.invoke('focus_app_process', {});
              done((performance.now() - start) / 1000);
            })();""", timeout=120)


def main():
    install_bench_packages()
    build_probe()
    watcher = MapWatcher()
    work = pathlib.Path(tempfile.mkdtemp(prefix="bench-image-"))
    image = harness.write_png(work / "photo.png", *SCREEN, (40, 120, 200, 255))
    ours, probe, probe_software, eog = [], [], [], []
    for _ in range(RUNS):
        ours.append(run_lumvexa(watcher))
        probe.append(run_probe(watcher, {}))
        probe_software.append(run_probe(watcher, SOFTWARE))
        seen = run_eog(watcher, image, SETTLE)
        if seen:
            eog.append(seen)
    # As the application chooses for this machine, and compositing kept whatever the machine.
    renderings = smoke_or({"chosen": {}, "compositing": {"WEBKIT_DISABLE_COMPOSITING_MODE": "0"}}, {"chosen": {}})
    further = {name: [further_windows(env) for _ in range(max(1, RUNS // 2))] for name, env in renderings.items()}
    round_trip = statistics.median(bridge_round_trip_ms() for _ in range(smoke_or(3, 1)))
    shutil.rmtree(work, ignore_errors=True)

    def median(runs, key):
        values = [run[key] for run in runs if key in run]
        return statistics.median(values) if values else None

    def cell(value):
        return "-" if value is None else f"{value:.1f}"

    def ratio(a, b):
        return f"{a / b:.2f}" if a is not None and b else "-"

    print(f"median of {RUNS} runs; lumvexa extra env: {EXTRA_ENV or 'none'}; probe: the bare web view as WebKit "
          "chooses, probe sw: painting in software; eog opens a 1920x1080 PNG")
    columns = {"lumvexa": ours, "probe": probe, "probe sw": probe_software, "eog": eog}
    print(f"{'measure':30}" + "".join(f"{name:>10}" for name in columns) + f"{'l/probe':>9}{'l/sw':>7}{'l/eog':>7}")
    rows = [("launch -> window shown (ms)", "window"), ("launch -> page ready (ms)", "page"),
            ("PSS total (MiB)", "pss"), ("PSS app process (MiB)", "pss_app"), ("PSS web process (MiB)", "pss_web"),
            ("PSS network process (MiB)", "pss_network"), ("private dirty total (MiB)", "private"),
            ("private dirty app (MiB)", "private_app"), ("private dirty web (MiB)", "private_web"),
            ("threads total", "threads"), ("threads app process", "threads_app"),
            ("threads web process", "threads_web"), ("threads network process", "threads_network")]
    for name, key in rows:
        l, p, sw, e = (median(runs, key) for runs in columns.values())
        print(f"{name:30}" + "".join(f"{cell(v):>10}" for v in (l, p, sw, e))
              + f"{ratio(l, p):>9}{ratio(l, sw):>7}{ratio(l, e):>7}")
    print(f"PSS over the probe: {median(ours, 'pss') - median(probe, 'pss'):.1f} MiB, "
          f"over the probe sw: {median(ours, 'pss') - median(probe_software, 'pss'):.1f} MiB")
    print("lumvexa start-up timeline, ms after launch (median):")
    for step in sorted((key for key in ours[0] if key.startswith("step ")), key=lambda key: median(ours, key)):
        print(f"  {step[5:]:20} {median(ours, step):8.1f}")
    print(f"one more window, memory added (MiB): {'PSS':>8} {'dirty':>8}")
    lines = [("probe, related 1920x1080", probe, "second"), ("probe sw, related 1920x1080", probe_software, "second")]
    for name, runs in further.items():
        lines += [(f"lumvexa pin 480x360, {name}", runs, "pin"), (f"lumvexa viewer 12 MP, {name}", runs, "viewer")]
    for name, runs, key in lines:
        print(f"  {name:36} {median(runs, key + ' pss'):8.1f} {median(runs, key + ' private'):8.1f}")
    for name, runs in further.items():
        print(f"viewer zoom and pan, 12 MP photo, {name}: frame interval median {median(runs, 'frame_median'):.1f} ms, "
              f"p95 {median(runs, 'frame_p95'):.1f} ms")
    print(f"bridge round trip: {round_trip:.3f} ms per call")


if __name__ == "__main__":
    with display():
        main()
